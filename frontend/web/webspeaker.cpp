/*
 * Lends the machine's speaker to the page's audio graph: start() and stop() pass tones with their
 * times to a SpeakerFeed, and the graph calls the two exported functions, with the address handed
 * over at construction, to set its sample rate and to fetch samples.
 */
#include <emscripten/emscripten.h>

#include <vector>

#include "frontend/web/host.h"
#include "frontend/web/speakerfeed.h"
#include "frontend/web/web.h"

namespace quirk {
namespace {

class WebSpeaker final : public Speaker {
 public:
  WebSpeaker() { quirk_web_speaker_attach(this); }
  WebSpeaker(const WebSpeaker&) = delete;
  WebSpeaker& operator=(const WebSpeaker&) = delete;
  ~WebSpeaker() override { quirk_web_speaker_attach(nullptr); }

  void start(int frequencyHz) override {
    feed_.start(frequencyHz, SpeakerFeed::Clock::now());
    quirk_web_speaker_wake();
  }
  void stop() override { feed_.stop(SpeakerFeed::Clock::now()); }

  // The audio graph runs at its own rate, known once it starts.
  void open(int sampleRateHz) { feed_ = SpeakerFeed(sampleRateHz); }
  // The samples stay the speaker's own: the pointer holds until the next render(), which may move
  // the buffer, or until the speaker is destroyed.
  const float* render(int count) {
    samples_.resize(static_cast<std::size_t>(count));
    feed_.render(samples_.data(), samples_.size(), SpeakerFeed::Clock::now());
    return samples_.data();
  }

 private:
  SpeakerFeed feed_{48000};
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
