#include "frontend/terminal/keydecoder.h"

#include <algorithm>

#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"

namespace quirk {
namespace {

// No key's sequence is longer; a longer one is not a key, and is not scanned again and
// again while it grows.
constexpr std::size_t kLongestSequence = 64;
// A DCS, OSC or APC string (a terminal's report) is kept only this far, so that a lone
// Alt+key can still come out as Esc and the key; past it the string is dropped as it
// comes, up to its end, and nothing is scanned twice.
constexpr std::size_t kLongestString = 64;
// A parameter larger than any key number; keeps the value from overflowing.
constexpr int kLargestParameter = 100000;

enum class Outcome { key, swallowed, incomplete, notSequence, tooLong };

struct Parsed {
  Outcome outcome = Outcome::notSequence;
  std::size_t length = 0;
  KeyPress key;
};

Parsed key(std::size_t length, KeyPress press) { return {Outcome::key, length, press}; }
Parsed swallowed(std::size_t length) { return {Outcome::swallowed, length, {}}; }
constexpr Parsed kIncomplete{Outcome::incomplete, 0, {}};
constexpr Parsed kNotSequence{Outcome::notSequence, 0, {}};

// F1..F10 and the cursor block as xterm, VT220, rxvt and the Linux console number them
// in ESC [ n ~.
std::optional<std::uint8_t> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(scan::kF1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint8_t>(scan::kF1 + 5 + number - 17);
    default:
      return std::nullopt;
  }
}

// The final letter of ESC [ ... X or ESC O X.
std::optional<std::uint8_t> letterKey(char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
      return scan::kF1;
    case 'Q':
      return static_cast<std::uint8_t>(scan::kF1 + 1);
    case 'R':
      return static_cast<std::uint8_t>(scan::kF1 + 2);
    case 'S':
      return static_cast<std::uint8_t>(scan::kF1 + 3);
    default:
      return std::nullopt;
  }
}

Parsed parseCsi(std::string_view s, std::size_t at) {
  std::size_t j = at + 2;
  if (j >= s.size()) return kIncomplete;
  const std::size_t limit = std::min(s.size(), at + kLongestSequence);
  if (s[j] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (j + 1 >= s.size()) return kIncomplete;
    const char c = s[j + 1];
    if (c >= 'A' && c <= 'E') return key(4, KeyPress::extended(static_cast<std::uint8_t>(scan::kF1 + (c - 'A'))));
    return swallowed(4);
  }
  const std::size_t paramsStart = j;
  while (j < limit && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
  const std::size_t paramsEnd = j;
  while (j < limit && s[j] >= 0x20 && s[j] <= 0x2F) ++j;
  if (j >= limit) return j - at >= kLongestSequence ? kNotSequence : kIncomplete;
  const char final = s[j];
  if (final < 0x40 || final > 0x7E) return kNotSequence;
  const std::size_t length = j + 1 - at;
  const std::string_view params = s.substr(paramsStart, paramsEnd - paramsStart);
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?')) {
    return swallowed(length);  // a report from the terminal, not a key
  }
  int first = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    first = std::min(first * 10 + (c - '0'), kLargestParameter);
  }
  if (paramsEnd != j) return swallowed(length);  // intermediates: nothing we know
  if (final == '~') {
    if (const auto code = tildeKey(first)) return key(length, KeyPress::extended(*code));
    return swallowed(length);
  }
  if (const auto code = letterKey(final)) return key(length, KeyPress::extended(*code));
  return swallowed(length);
}

Parsed parseSs3(std::string_view s, std::size_t at) {
  std::size_t j = at + 2;
  const std::size_t limit = std::min(s.size(), at + kLongestSequence);
  while (j < limit && s[j] >= '0' && s[j] <= '9') ++j;  // modifiers some terminals put here
  if (j >= limit) return j - at >= kLongestSequence ? kNotSequence : kIncomplete;
  const std::size_t length = j + 1 - at;
  if (s[j] == 'M') return key(length, KeyPress::character(key::kEnter));  // keypad Enter
  if (const auto code = letterKey(s[j])) return key(length, KeyPress::extended(*code));
  return swallowed(length);
}

// DCS, OSC, APC, PM and SOS strings run to ST (ESC \\) or BEL; terminals answer in them.
// An unfinished string past kLongestString comes back as `tooLong`.
Parsed parseString(std::string_view s, std::size_t at) {
  const std::size_t limit = std::min(s.size(), at + kLongestString);
  for (std::size_t j = at + 2; j < limit; ++j) {
    if (s[j] == 7) return swallowed(j + 1 - at);
    if (s[j] == key::kEsc) {
      if (j + 1 >= s.size()) return kIncomplete;
      if (s[j + 1] == '\\') return swallowed(j + 2 - at);
    }
  }
  return limit - at >= kLongestString ? Parsed{Outcome::tooLong, limit - at, {}} : kIncomplete;
}

Parsed parseEscape(std::string_view s, std::size_t at) {
  if (at + 1 >= s.size()) return kIncomplete;
  switch (s[at + 1]) {
    case '[':
      return parseCsi(s, at);
    case 'O':
      return parseSs3(s, at);
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X':
      return parseString(s, at);
    default:
      return kNotSequence;
  }
}

std::optional<KeyPress> plainKey(unsigned char byte) {
  switch (byte) {
    case 13:
    case 10:
      return KeyPress::character(key::kEnter);
    case 8:
    case 127:
      return KeyPress::character(key::kBackspace);
    case 0:
      return std::nullopt;
    default:
      return KeyPress::character(static_cast<char>(byte));  // Tab, Ctrl+letters, ASCII
  }
}

void pushCharacter(std::vector<KeyPress>& keys, char32_t code) {
  if (const auto pc = typedCp437(code)) keys.push_back(KeyPress::character(static_cast<char>(*pc)));
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now, std::vector<KeyPress>& keys) {
  if (bytes.empty()) return;
  expire(now, keys);
  lastByte_ = now;
  if (skippingString_) {
    skipString(bytes);
    if (skippingString_) return;
  }
  pending_.append(bytes);
  decode(keys, false);
}

void KeyDecoder::expire(Clock::time_point now, std::vector<KeyPress>& keys) {
  if (now - lastByte_ < kEscapeWait) return;
  // A string that never ended is over once the terminal has been quiet.
  skippingString_ = false;
  skippedEsc_ = false;
  if (!pending_.empty()) decode(keys, true);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::pendingUntil() const {
  if (pending_.empty() && !skippingString_) return std::nullopt;
  return lastByte_ + kEscapeWait;
}

std::optional<std::string> KeyDecoder::takeDeviceAttributes() {
  std::optional<std::string> reply;
  reply.swap(deviceAttributes_);
  return reply;
}

void KeyDecoder::skipString(std::string_view& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == 7 || (skippedEsc_ && byte == '\\')) {
      skippingString_ = false;
      skippedEsc_ = false;
      bytes.remove_prefix(i + 1);
      return;
    }
    skippedEsc_ = byte == key::kEsc;
  }
  bytes = {};
}

void KeyDecoder::decode(std::vector<KeyPress>& keys, bool waitOver) {
  const std::string_view s = pending_;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte == key::kEsc) {
      const Parsed parsed = parseEscape(s, i);
      if (parsed.outcome == Outcome::incomplete && !waitOver) break;
      if (parsed.outcome == Outcome::tooLong) {
        // Dropped from here to its end, without keeping it.
        std::string_view rest = s.substr(i + parsed.length);
        skippingString_ = true;
        skippedEsc_ = false;
        skipString(rest);
        i = s.size() - rest.size();
        if (skippingString_) break;
        continue;
      }
      if (parsed.outcome == Outcome::key) keys.push_back(parsed.key);
      if (parsed.outcome == Outcome::swallowed) noteReport(s.substr(i, parsed.length));
      if (parsed.outcome == Outcome::key || parsed.outcome == Outcome::swallowed) {
        i += parsed.length;
      } else {
        // A lone ESC, or ESC before an ordinary key (Alt+key): the Esc key, then the rest.
        keys.push_back(KeyPress::character(key::kEsc));
        ++i;
      }
      continue;
    }
    if (byte >= 0x80) {
      const Utf8Char ch = decodeUtf8(s.substr(i));
      if (ch.status == Utf8Char::Status::incomplete && !waitOver) break;  // the rest may still come
      if (ch.status == Utf8Char::Status::ok) {
        pushCharacter(keys, ch.code);
        i += ch.length;
        continue;
      }
      // Not UTF-8: a terminal that sends Latin-1. Only this byte is taken, so an Enter
      // after it stays a key.
      pushCharacter(keys, byte);
      ++i;
      continue;
    }
    if (const auto press = plainKey(byte)) keys.push_back(*press);
    ++i;
  }
  pending_.erase(0, i);
}

void KeyDecoder::noteReport(std::string_view sequence) {
  // Primary DA: ESC [ ? digits and semicolons c.
  if (sequence.size() >= 4 && sequence.substr(0, 3) == "\x1b[?" && sequence.back() == 'c') {
    deviceAttributes_ = std::string(sequence);
  }
}

}  // namespace quirk
