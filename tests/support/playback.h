#pragma once

// What the speaker tests share: an environment variable set for a scope (the audio
// libraries take their device from it), and the samples a device wrote, measured.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quirk::test {

// Sets an environment variable for the scope and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file of native 32-bit float samples; none when it cannot be read.
inline std::vector<float> readFloats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
  return samples;
}

struct Tone {
  double hz = 0;
  float peak = 0;
};

// The pitch (half the sign changes a second) and the loudest sample of a square wave
// over samples [first, last], at 44100 a second.
inline Tone measureTone(const std::vector<float>& samples, std::size_t first, std::size_t last) {
  int crossings = 0;
  Tone tone;
  for (std::size_t i = first + 1; i <= last; ++i) {
    if ((samples[i] > 0) != (samples[i - 1] > 0)) ++crossings;
    tone.peak = std::max(tone.peak, std::abs(samples[i]));
  }
  const double seconds = static_cast<double>(last - first) / 44100;
  tone.hz = crossings / seconds / 2;
  return tone;
}

}  // namespace quirk::test
