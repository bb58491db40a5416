/*
 * Exports the ALSA speaker's factory under one unmangled, visible symbol.
 */
#include "frontend/modules.h"
#include "frontend/speaker/alsaspeaker.h"

extern "C" __attribute__((visibility("default"))) const quirk::SpeakerModule quirkSpeakerModule = {
    &quirk::makeAlsaSpeaker,
};
