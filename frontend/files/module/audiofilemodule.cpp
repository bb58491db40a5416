#include "frontend/files/wav.h"
#include "frontend/modules.h"

extern "C" __attribute__((visibility("default"))) const quirk::AudioFileModule quirkAudioFileModule = {
    &quirk::writeWav,
};
