#include "frontend/modules.h"
#include "frontend/terminal/picture.h"

namespace {

std::unique_ptr<quirk::PictureRenderer> makePictureRenderer() { return std::make_unique<quirk::PictureRenderer>(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const quirk::PictureModule quirkPictureModule = {
    &makePictureRenderer,
};
