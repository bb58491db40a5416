/*
 * Exports one constant object under an unmangled, visible name, so a loader can look it up and
 * reach writeWav through it.
 */
#include "frontend/files/wav.h"
#include "frontend/modules.h"

extern "C" __attribute__((visibility("default"))) const quirk::AudioFileModule quirkAudioFileModule = {
    [](const std::string& path, const quirk::ToneLog& log) { quirk::writeWav(path, log); },
};
