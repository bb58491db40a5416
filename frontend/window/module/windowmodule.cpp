/*
 * Exports the window front end's and speaker's factories under an unmangled name.
 */
#include "frontend/modules.h"
#include "frontend/window/window.h"

extern "C" __attribute__((visibility("default"))) const quirk::WindowModule quirkWindowModule = {
    &quirk::makeWindowFrontEnd,
    &quirk::makeSdlSpeaker,
};
