#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace quirk {

// The terminal's alternate character set as terminfo describes it: acsc pairs each
// VT100 line-drawing name ('q' for a horizontal line, 'l' for the top-left corner, ...)
// with the byte that draws it between smacs and rmacs.
struct AlternateCharset {
  std::string pairs;  // acsc
  std::string enter;  // smacs
  std::string leave;  // rmacs
  bool operator==(const AlternateCharset&) const = default;
};

// Whether the locale's codeset is UTF-8.
bool isUtf8(std::string_view codeset);

// Turns the characters we draw into the bytes the terminal shows. In UTF-8 that is all;
// in another codeset a character is sent in it where it fits, line drawing through the
// alternate character set, a few more as their plain ASCII look (+ - | ^ v), and '?'
// where nothing fits.
class TextEncoder {
 public:
  explicit TextEncoder(const std::string& codeset = "UTF-8", AlternateCharset acs = {});
  ~TextEncoder();
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;

  void append(std::string& out, char32_t ch);
  // Whether the character can be shown as itself (not as '?' or a look-alike).
  bool fits(char32_t ch);
  // Whether every character fits (UTF-8).
  bool takesEverything() const { return utf8_; }
  // Leaves the alternate character set if a character left it on.
  void finish(std::string& out);

 private:
  struct Encoded {
    std::string bytes;
    bool alternate = false;  // drawn with the alternate character set
    bool exact = true;
  };
  const Encoded& encode(char32_t ch);
  Encoded encodeAnew(char32_t ch);

  bool utf8_ = true;
  AlternateCharset acs_;
  iconv_t converter_ = nullptr;  // none in UTF-8, or when the codeset is unknown to iconv
  std::unordered_map<char32_t, Encoded> cache_;
  bool inAlternate_ = false;
};

}  // namespace quirk
