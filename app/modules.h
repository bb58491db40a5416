#pragma once

#include <memory>
#include <string>
#include <thread>

#include "frontend/modules.h"

namespace quirk {

// The modules that sit beside the quirk executable; nullptr (with the reason in error)
// when one cannot be loaded. A module stays loaded until the process ends.
const WindowModule* loadWindowModule(std::string& error);
const AudioFileModule* loadAudioFileModule(std::string& error);
const PictureModule* loadPictureModule(std::string& error);

// The speaker for a terminal: open() loads the window module and opens the audio
// device on a thread of their own, so the screen does not wait for them. A tone that
// comes first waits.
class BackgroundSpeaker final : public Speaker {
 public:
  BackgroundSpeaker() = default;
  ~BackgroundSpeaker() override;
  BackgroundSpeaker(const BackgroundSpeaker&) = delete;
  BackgroundSpeaker& operator=(const BackgroundSpeaker&) = delete;

  void open();
  void start(int frequencyHz) override;
  void stop() override;

 private:
  Speaker* ready();

  bool opened_ = false;
  std::thread opening_;
  std::unique_ptr<Speaker> speaker_;
};

}  // namespace quirk
