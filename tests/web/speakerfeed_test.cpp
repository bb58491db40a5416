/*
 * Checks which samples SpeakerFeed renders for a tone when the audio graph asks in time, late, or
 * much too late. Each test starts and stops a tone at given times, renders buffers at later ones
 * and measures where the sound ends. No real clock is read, so the results do not depend on the
 * machine's speed.
 */
#include "frontend/web/speakerfeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <vector>

namespace quirk {
namespace {

using std::chrono::milliseconds;

constexpr int kRate = 48000;

// Where the sound in a buffer ends: one past the last sample above a whisper, 0 for
// silence.
std::size_t soundEnd(const std::vector<float>& samples) {
  // Searches from the back, so quiet samples within a tone, where the wave crosses zero, do not
  // end it early.
  for (std::size_t i = samples.size(); i > 0; --i) {
    if (std::fabs(samples[i - 1]) > 0.01f) return i;
  }
  return 0;
}

std::vector<float> render(SpeakerFeed& feed, std::size_t count, SpeakerFeed::Clock::time_point at) {
  std::vector<float> samples(count);
  feed.render(samples.data(), samples.size(), at);
  return samples;
}

const SpeakerFeed::Clock::time_point t0{};
// A feed's stop fades the level out over a little over a millisecond.
constexpr std::size_t kFade = kRate * 2 / 1000;

TEST(SpeakerFeed, AToneTheGraphRendersPlaysOnceWhileItLasts) {
  SpeakerFeed feed(kRate);
  feed.start(1000, t0);
  // 256 samples last about 5.3 ms at this rate, and the tone must fill them to the very last.
  EXPECT_EQ(soundEnd(render(feed, 256, t0 + milliseconds(5))), 256u);
  feed.stop(t0 + milliseconds(55));
  EXPECT_LE(soundEnd(render(feed, 4096, t0 + milliseconds(60))), kFade);
  EXPECT_EQ(soundEnd(render(feed, 4096, t0 + milliseconds(150))), 0u);
}

struct MissedCase {
  const char* what;
  milliseconds graphWakes;  // after the tone's start
  std::size_t wantEnd;
};

void PrintTo(const MissedCase& c, std::ostream* out) { *out << c.what; }

class MissedTone : public ::testing::TestWithParam<MissedCase> {};

// A 55 ms tone that started and ended while the graph slept.
TEST_P(MissedTone, PlaysLateAndWholeOrNotAtAll) {
  SpeakerFeed feed(kRate);
  feed.start(1000, t0);
  feed.stop(t0 + milliseconds(55));
  const std::vector<float> first = render(feed, 4096, t0 + GetParam().graphWakes);
  // Silence needs a branch of its own: the sizes are unsigned, so 0 - 8 below would wrap round to
  // a huge number.
  if (GetParam().wantEnd == 0) {
    EXPECT_EQ(soundEnd(first), 0u) << GetParam().what;
  } else {
    EXPECT_GE(soundEnd(first), GetParam().wantEnd - 8) << GetParam().what;
    EXPECT_LE(soundEnd(first), GetParam().wantEnd + kFade) << GetParam().what;
  }
  EXPECT_EQ(soundEnd(render(feed, 4096, t0 + GetParam().graphWakes + milliseconds(100))), 0u) << "played once";
}

INSTANTIATE_TEST_SUITE_P(SpeakerFeed, MissedTone,
                         ::testing::Values(MissedCase{"the graph wakes soon after", milliseconds(80),
                                                      55 * kRate / 1000},
                                           MissedCase{"the graph wakes much later", milliseconds(700), 0}));

TEST(SpeakerFeed, ALateToneLongerThanABufferGoesOnInTheNext) {
  SpeakerFeed feed(kRate);
  feed.start(1000, t0);
  feed.stop(t0 + milliseconds(55));  // 2640 samples
  EXPECT_EQ(soundEnd(render(feed, 2048, t0 + milliseconds(60))), 2048u);
  const std::size_t rest = soundEnd(render(feed, 2048, t0 + milliseconds(100)));
  // The first buffer took 2048 of the 2640 samples, so 592 are left. The 8 allows for a wave near
  // zero at the end, and kFade for the fade after it.
  EXPECT_GE(rest, 2640u - 2048u - 8);
  EXPECT_LE(rest, 2640u - 2048u + kFade);
}

}  // namespace
}  // namespace quirk
