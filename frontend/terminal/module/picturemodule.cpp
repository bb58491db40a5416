#include "frontend/modules.h"
#include "frontend/terminal/picture.h"

namespace {

std::unique_ptr<quirk::PictureDrawer> makePictureDrawer() { return std::make_unique<quirk::PictureRenderer>(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const quirk::PictureModule quirkPictureModule = {
    &makePictureDrawer,
};
