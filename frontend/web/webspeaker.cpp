#include <emscripten/emscripten.h>

#include <vector>

#include "frontend/web/host.h"
#include "frontend/web/web.h"
#include "machine/squarewave.h"

namespace quirk {
namespace {

// The square wave lives on the page's one thread: the machine sets the frequency
// between its waits, and the audio graph asks for samples while the machine waits.
class WebSpeaker final : public Speaker {
 public:
  WebSpeaker() { quirk_web_speaker_attach(this); }
  WebSpeaker(const WebSpeaker&) = delete;
  WebSpeaker& operator=(const WebSpeaker&) = delete;
  ~WebSpeaker() override { quirk_web_speaker_attach(nullptr); }

  void start(int frequencyHz) override {
    frequencyHz_ = frequencyHz;
    quirk_web_speaker_wake();
  }
  void stop() override { frequencyHz_ = 0; }

  // The audio graph runs at its own rate, known once it starts.
  void open(int sampleRateHz) {
    wave_ = SquareWave(sampleRateHz);
    playingHz_ = 0;
  }
  const float* render(int count) {
    if (frequencyHz_ != playingHz_) {
      wave_.setFrequency(frequencyHz_);
      playingHz_ = frequencyHz_;
    }
    samples_.resize(static_cast<std::size_t>(count));
    wave_.render(samples_.data(), samples_.size(), kSpeakerAmplitude);
    return samples_.data();
  }

 private:
  int frequencyHz_ = 0;
  SquareWave wave_{48000};
  int playingHz_ = 0;
  std::vector<float> samples_;
};

}  // namespace

std::unique_ptr<Speaker> makeWebSpeaker() { return std::make_unique<WebSpeaker>(); }

}  // namespace quirk

// Called by the page's audio graph.
extern "C" {
EMSCRIPTEN_KEEPALIVE void quirk_web_speaker_open(void* speaker, int sampleRateHz) {
  static_cast<quirk::WebSpeaker*>(speaker)->open(sampleRateHz);
}
EMSCRIPTEN_KEEPALIVE const float* quirk_web_speaker_render(void* speaker, int count) {
  return static_cast<quirk::WebSpeaker*>(speaker)->render(count);
}
}
