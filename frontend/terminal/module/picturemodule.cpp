/*
 * Exports the Chafa matcher's factory in a symbol with C linkage.
 */
#include "frontend/modules.h"
#include "frontend/terminal/chafamatcher.h"

extern "C" __attribute__((visibility("default"))) const quirk::PictureModule quirkPictureModule = {
    &quirk::makeChafaMatcher,
};
