// The terminal's key decoder, with whatever bytes a terminal (or a paste) sends, in
// chunks at chosen times: nothing goes wrong in memory or in arithmetic, no byte is
// left waiting once the wait is over, a line end outside an escape sequence is always
// Enter, and afterwards a lone CR is one Enter.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/terminal/keydecoder.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quirk;
  using std::chrono::milliseconds;
  if (size < 2) return 0;
  // The first byte is the chunk size, the second the time between chunks.
  const std::size_t chunk = 1 + data[0] % 16;
  const milliseconds gap(data[1] % 40);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  KeyDecoder::Clock::time_point now{};
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    now += gap;
    decoder.expire(now, keys);
    decoder.feed(bytes.substr(at, chunk), now, keys);
  }
  now += milliseconds(1000);
  decoder.expire(now, keys);
  FUZZ_CHECK(!decoder.pendingUntil().has_value());

  for (const KeyPress& key : keys) FUZZ_CHECK(key.kind != KeyPress::Kind::character || key.ch != 0);
  if (bytes.find('\x1b') == std::string_view::npos) {
    std::size_t lineEnds = 0;
    for (const char c : bytes) lineEnds += c == '\r' || c == '\n';
    std::size_t enters = 0;
    for (const KeyPress& key : keys) enters += key == KeyPress::character(13);
    FUZZ_CHECK(enters == lineEnds);
  }

  std::vector<KeyPress> after;
  decoder.feed("\r", now, after);
  decoder.expire(now + milliseconds(1000), after);
  FUZZ_CHECK(after.size() == 1 && after[0] == KeyPress::character(13));
  return 0;
}
