#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "frontend/modules.h"

namespace quirk {

// The one line, after "quirk: ", for a module that cannot be used, in one form whatever
// the cause:
//   quirk-window.so is damaged (reinstall the package)
//   quirk-window.so cannot be loaded: libSDL2-2.0.so.0 is missing (install libsdl2-2.0-0)
std::string moduleTrouble(std::string_view file, std::string_view trouble, std::string_view remedy);
// The line for a module the loader refused, from its error: a library the module needs
// that is missing names the package to install; anything else is the loader's words.
std::string loadTrouble(std::string_view file, const char* loaderError);

// Whether the file can be handed to the loader without risk: a regular file (a FIFO is
// never opened, a device never read) whose ELF header, program and section headers,
// and every segment they name, lie within it. A truncated module would end quirk by SIGBUS inside
// the loader.
bool soundModuleFile(const std::filesystem::path& path);

// The modules quirk loads: installed, from its own lib/quirk folder alone; in the build
// tree, from beside the quirk executable. nullptr (with the reason in error) when one
// cannot be loaded, and absent set when it is not there at all. A module stays loaded
// until the process ends.
const WindowModule* loadWindowModule(std::string& error, bool* absent = nullptr);
const SpeakerModule* loadSpeakerModule(std::string& error);
const AudioFileModule* loadAudioFileModule(std::string& error);
const PictureModule* loadPictureModule(std::string& error);
// Lets go of one load of the pictures module, once nothing made from it is left; the last
// one unloads it, and libchafa with it (libglib stays: it cannot be unloaded).
void unloadPictureModule();

// The host's speaker, opened when the machine's first screen is out, so that screen does
// not wait for the sound libraries: ALSA through the speaker module, else SDL audio
// through the window module. Nothing is loaded where there is no sound card and no sound
// server; SDL_AUDIODRIVER, when set, goes to SDL straight away. Without a device, one
// line on stderr says the machine runs silently. A tone that comes before the speaker
// is ready waits for it.
class BackgroundSpeaker final : public Speaker {
 public:
  enum class Opening {
    background,  // on a thread of its own (beside a terminal)
    inPlace,     // in the caller's thread (beside a window, whose SDL is the caller's)
  };

  explicit BackgroundSpeaker(Opening opening) : opening_(opening) {}
  ~BackgroundSpeaker() override;
  BackgroundSpeaker(const BackgroundSpeaker&) = delete;
  BackgroundSpeaker& operator=(const BackgroundSpeaker&) = delete;

  void open();
  void start(int frequencyHz) override;
  void stop() override;
  // The mute key: the host hears nothing, or hears again, and the machine does not know.
  // Whether the sound is now on.
  bool toggleSound();

 private:
  Speaker* ready();

  Opening opening_;
  bool opened_ = false;
  std::thread thread_;
  std::unique_ptr<Speaker> speaker_;
  bool soundOn_ = true;
  int toneHz_ = 0;  // the tone the machine is playing, heard or not
};

}  // namespace quirk
