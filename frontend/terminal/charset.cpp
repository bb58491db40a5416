/*
 * Encodes characters for a terminal whose codeset may not be UTF-8. append() writes UTF-8
 * directly; otherwise encode() looks in a cache that encodeAnew() fills, trying ASCII, iconv, the
 * alternate character set, an ASCII look-alike and '?' in that order. The encoder remembers
 * between calls whether the terminal is in the alternate set, so the switching strings are written
 * only at a change. finish() therefore belongs at the end of a run of append() calls, before
 * output that expects the normal set.
 */
#include "frontend/terminal/charset.h"

#include <array>
#include <cctype>

#include "frontend/host/utf8.h"

namespace quirk {
namespace {

// What iconv_open answers when it cannot convert.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// The VT100 line-drawing name of a character, or 0. Double and mixed box lines take the
// single line's name: the alternate character set has only those.
char vt100Name(char32_t ch) {
  switch (ch) {
    case U'─':
    case U'═':
      return 'q';
    case U'│':
    case U'║':
      return 'x';
    case U'┌':
    case U'╒':
    case U'╓':
    case U'╔':
      return 'l';
    case U'┐':
    case U'╕':
    case U'╖':
    case U'╗':
      return 'k';
    case U'└':
    case U'╘':
    case U'╙':
    case U'╚':
      return 'm';
    case U'┘':
    case U'╛':
    case U'╜':
    case U'╝':
      return 'j';
    case U'├':
    case U'╞':
    case U'╟':
    case U'╠':
      return 't';
    case U'┤':
    case U'╡':
    case U'╢':
    case U'╣':
      return 'u';
    case U'┬':
    case U'╤':
    case U'╥':
    case U'╦':
      return 'w';
    case U'┴':
    case U'╧':
    case U'╨':
    case U'╩':
      return 'v';
    case U'┼':
    case U'╪':
    case U'╫':
    case U'╬':
      return 'n';
    case U'█':
      return '0';
    case U'░':
    case U'▒':
    case U'▓':
      return 'a';
    case U'↑':
    case U'▲':
      return '-';
    case U'↓':
    case U'▼':
      return '.';
    case U'←':
    case U'◄':
      return ',';
    case U'→':
    case U'►':
      return '+';
    case U'°':
      return 'f';
    case U'±':
      return 'g';
    case U'·':
    case U'∙':
    case U'•':
      return '~';
    case U'≤':
      return 'y';
    case U'≥':
      return 'z';
    case U'π':
      return '{';
    case U'£':
      return '}';
    case U'◆':
      return '`';
    default:
      return 0;
  }
}

// How a line-drawing name looks in plain ASCII, or 0.
char asciiLook(char name) {
  switch (name) {
    case 'q':
      return '-';
    case 'x':
      return '|';
    case 'l':
    case 'k':
    case 'm':
    case 'j':
    case 't':
    case 'u':
    case 'w':
    case 'v':
    case 'n':
      return '+';
    case '0':
    case 'a':
      return '#';
    case '-':
      return '^';
    case '.':
      return 'v';
    case ',':
      return '<';
    case '+':
      return '>';
    // Names without a look here, such as 'f' for the degree sign, end as '?' in encodeAnew().
    default:
      return 0;
  }
}

// Returns an empty string when iconv fails, which includes a result longer than the 16 bytes of
// `out`; the caller then tries the next way.
std::string convert(iconv_t converter, char32_t ch) {
  // Low byte first by hand, to match UTF-32LE whatever the machine's byte order: U+2500 becomes 00
  // 25 00 00.
  std::array<char, 4> in = {static_cast<char>(ch & 0xFF), static_cast<char>((ch >> 8) & 0xFF),
                            static_cast<char>((ch >> 16) & 0xFF), static_cast<char>((ch >> 24) & 0xFF)};
  std::array<char, 16> out{};
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  // The converter is shared by all characters, and a failed conversion may have left it in a
  // shifted state.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return {};
  // A stateful codeset goes back to its initial state after each character.
  if (iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return {};
  return std::string(out.data(), static_cast<std::size_t>(outAt - out.data()));
}

}  // namespace

bool isUtf8(std::string_view codeset) {
  // Locales spell the name differently: "UTF-8", "utf8" and "UTF_8" all fold to "utf8".
  std::string folded;
  for (char c : codeset) {
    if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

TextEncoder::TextEncoder(const std::string& codeset, AlternateCharset acs)
    : utf8_(isUtf8(codeset)), acs_(std::move(acs)) {
  if (utf8_) return;
  const iconv_t opened = iconv_open(codeset.c_str(), "UTF-32LE");
  // A failed open leaves the member null, so the destructor and encodeAnew() need to test for null
  // alone.
  if (opened != kNoConverter) converter_ = opened;
}

TextEncoder::~TextEncoder() {
  if (converter_ != nullptr) iconv_close(converter_);
}

TextEncoder::Encoded TextEncoder::encodeAnew(char32_t ch) {
  if (ch < 0x80) return {std::string(1, static_cast<char>(ch)), false, true};
  if (converter_ != nullptr) {
    std::string bytes = convert(converter_, ch);
    if (!bytes.empty()) return {std::move(bytes), false, true};
  }
  const char name = vt100Name(ch);
  if (name != 0 && !acs_.enter.empty()) {
    // Takes the pairs two bytes at a time, name then byte: in "qAxB" the name 'x' gives 'B'. The
    // bound leaves out an odd byte at the end.
    for (std::size_t i = 0; i + 1 < acs_.pairs.size(); i += 2) {
      if (acs_.pairs[i] == name) return {std::string(1, acs_.pairs[i + 1]), true, true};
    }
  }
  if (const char look = asciiLook(name)) return {std::string(1, look), false, false};
  return {"?", false, false};
}

const TextEncoder::Encoded& TextEncoder::encode(char32_t ch) {
  auto found = cache_.find(ch);
  // encodeAnew() runs only on a miss. The reference returned stays good while the cache grows,
  // since unordered_map does not move its elements.
  if (found == cache_.end()) found = cache_.emplace(ch, encodeAnew(ch)).first;
  return found->second;
}

void TextEncoder::append(std::string& out, char32_t ch) {
  if (utf8_) {
    appendUtf8(out, ch);
    return;
  }
  const Encoded& encoded = encode(ch);
  // The switch goes before the character's bytes. Two horizontal lines and a letter, with lines in
  // the alternate set, give enter, two line bytes, leave, letter.
  if (encoded.alternate != inAlternate_) {
    out += encoded.alternate ? acs_.enter : acs_.leave;
    inAlternate_ = encoded.alternate;
  }
  out += encoded.bytes;
}

bool TextEncoder::fits(char32_t ch) { return utf8_ || encode(ch).exact; }

void TextEncoder::finish(std::string& out) {
  // Nothing is written when the normal set is already on, so a second call is harmless.
  if (!inAlternate_) return;
  out += acs_.leave;
  inAlternate_ = false;
}

}  // namespace quirk
