// The terminal painter on screens the input draws (text, pictures, the cursor, resizes,
// the graphics decided late), in a UTF-8 locale or not: whatever the screen holds, what
// goes to the terminal can only draw. In UTF-8 it is valid UTF-8 without C1 codes; in
// another locale bytes of its codeset, SO and SI allowed for line drawing; no control
// byte but ESC, CR, LF and BS; no escape that opens a string (OSC, DCS, APC, PM, SOS)
// except a sixel or kitty picture, and each of those is well formed: a sixel image
// within its raster, a kitty command whose pieces join into an image of its size.
#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "frontend/terminal/chafamatcher.h"
#include "frontend/terminal/screenpainter.h"
#include "fuzz/support.h"
#include "machine/screen.h"

namespace quirk::fuzz {
namespace {

enum class Locale { utf8, ascii, latin1 };

struct Allowed {
  Locale locale = Locale::utf8;
  bool sixel = false;
  bool kitty = false;
};

// Reads the input a byte at a time; zeros once it is used up.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

int decimal(std::string_view text, std::size_t& at) {
  FUZZ_CHECK(at < text.size() && digit(text[at]));
  long value = 0;
  while (at < text.size() && digit(text[at])) {
    value = value * 10 + (text[at++] - '0');
    FUZZ_CHECK(value < 1000000);
  }
  return static_cast<int>(value);
}

// The body of ESC P ... ESC \: "0;1;0q", the raster "1;1;W;H, colours defined before they
// are used, and no band drawn past the raster.
void checkSixel(std::string_view body) {
  std::size_t at = 0;
  while (at < body.size() && (digit(body[at]) || body[at] == ';')) ++at;
  FUZZ_CHECK(at < body.size() && body[at] == 'q');
  ++at;
  FUZZ_CHECK(at < body.size() && body[at] == '"');
  ++at;
  int raster[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      FUZZ_CHECK(at < body.size() && body[at] == ';');
      ++at;
    }
    raster[i] = decimal(body, at);
  }
  const int width = raster[2];
  const int height = raster[3];
  FUZZ_CHECK(width > 0 && height > 0);
  std::set<int> defined;
  int x = 0;
  int band = 0;
  while (at < body.size()) {
    const char c = body[at];
    if (c == '#') {
      ++at;
      const int color = decimal(body, at);
      if (at < body.size() && body[at] == ';') {
        for (int i = 0; i < 4; ++i) {
          FUZZ_CHECK(at < body.size() && body[at] == ';');
          ++at;
          decimal(body, at);
        }
        defined.insert(color);
      } else {
        FUZZ_CHECK(defined.count(color) == 1);
      }
    } else if (c == '!') {
      ++at;
      const int count = decimal(body, at);
      FUZZ_CHECK(at < body.size() && body[at] >= '?' && body[at] <= '~');
      ++at;
      x += count;
    } else if (c >= '?' && c <= '~') {
      ++at;
      ++x;
    } else if (c == '$') {
      ++at;
      x = 0;
    } else if (c == '-') {
      ++at;
      x = 0;
      ++band;
    } else {
      FUZZ_CHECK(false);
    }
    FUZZ_CHECK(x <= width);
  }
  FUZZ_CHECK(band * 6 < height);
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string base64Decoded(std::string_view text) {
  FUZZ_CHECK(text.size() % 4 == 0);
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      FUZZ_CHECK(i + 2 >= text.size());
      continue;
    }
    const int value = base64Value(text[i]);
    FUZZ_CHECK(value >= 0);
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

// A kitty command, its pieces joined: keys of one letter with plain values, a payload of
// base64 that is the deflated RGB of exactly s x v pixels when it carries pixels.
class KittyCommand {
 public:
  bool open() const { return open_; }

  // One ESC _ ... ESC \ body.
  void piece(std::string_view body) {
    FUZZ_CHECK(!body.empty() && body[0] == 'G');
    const std::size_t semicolon = body.find(';');
    const std::string_view keys = body.substr(1, semicolon == std::string_view::npos ? body.npos : semicolon - 1);
    std::map<char, std::string> values;
    std::size_t at = 0;
    while (at < keys.size()) {
      const std::size_t end = std::min(keys.find(',', at), keys.size());
      const std::string_view pair = keys.substr(at, end - at);
      FUZZ_CHECK(pair.size() >= 3 && pair[1] == '=');
      FUZZ_CHECK((pair[0] >= 'a' && pair[0] <= 'z') || (pair[0] >= 'A' && pair[0] <= 'Z'));
      for (const char c : pair.substr(2)) FUZZ_CHECK(digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
      values[pair[0]] = std::string(pair.substr(2));
      at = end + 1;
    }
    if (!open_) keys_ = values;
    const std::string more = values.count('m') != 0 ? values['m'] : "0";  // a command in one piece
    FUZZ_CHECK(more == "0" || more == "1");
    if (semicolon != std::string_view::npos) payload_ += body.substr(semicolon + 1);
    open_ = more == "1";
    if (!open_) finish();
  }

 private:
  void finish() {
    const std::string compressed = base64Decoded(payload_);
    payload_.clear();
    if (keys_['f'].empty()) return;  // a command without pixels
    FUZZ_CHECK(keys_['f'] == "24" && keys_['o'] == "z");
    const unsigned long width = std::stoul(keys_['s']);
    const unsigned long height = std::stoul(keys_['v']);
    FUZZ_CHECK(width > 0 && height > 0 && width * height <= 4096UL * 4096);
    std::string pixels(width * height * 3 + 1, '\0');
    uLongf length = pixels.size();
    FUZZ_CHECK(uncompress(reinterpret_cast<Bytef*>(pixels.data()), &length,
                          reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) == Z_OK);
    FUZZ_CHECK(length == width * height * 3);
  }

  bool open_ = false;
  std::map<char, std::string> keys_;
  std::string payload_;
};

// The end of the string that starts at `at` (just past ESC P or ESC _): the ESC of its
// ESC \, with nothing but printable ASCII before it.
std::size_t stringEnd(std::string_view out, std::size_t at) {
  for (; at < out.size(); ++at) {
    const auto byte = static_cast<unsigned char>(out[at]);
    if (byte == 0x1b) {
      FUZZ_CHECK(at + 1 < out.size() && out[at + 1] == '\\');
      return at;
    }
    FUZZ_CHECK(byte >= 0x20 && byte < 0x7f);
  }
  FUZZ_CHECK(false);
  return at;
}

// Everything one call of the painter sent.
void checkOutput(std::string_view out, const Allowed& allowed) {
  KittyCommand kitty;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto byte = static_cast<unsigned char>(out[at]);
    // A kitty command in pieces: nothing may come between them.
    if (kitty.open()) FUZZ_CHECK(out.substr(at, 3) == "\x1b_G");
    if (byte == 0x1b) {
      FUZZ_CHECK(at + 1 < out.size());
      const char kind = out[at + 1];
      at += 2;
      if (kind == '[') {
        while (at < out.size() && out[at] >= 0x30 && out[at] <= 0x3f) ++at;
        while (at < out.size() && out[at] >= 0x20 && out[at] <= 0x2f) ++at;
        FUZZ_CHECK(at < out.size() && out[at] >= 0x40 && out[at] <= 0x7e);
        ++at;
      } else if (kind == '(' || kind == ')' || kind == '*' || kind == '+') {
        FUZZ_CHECK(at < out.size() && out[at] >= 0x30 && out[at] <= 0x7e);
        ++at;
      } else if (kind == '#') {
        FUZZ_CHECK(at < out.size() && digit(out[at]));
        ++at;
      } else if (kind == 'P') {
        FUZZ_CHECK(allowed.sixel);
        const std::size_t end = stringEnd(out, at);
        checkSixel(out.substr(at, end - at));
        at = end + 2;
      } else if (kind == '_') {
        FUZZ_CHECK(allowed.kitty);
        const std::size_t end = stringEnd(out, at);
        kitty.piece(out.substr(at, end - at));
        at = end + 2;
      } else {
        // OSC, SOS, PM and a stray string terminator are never sent.
        FUZZ_CHECK(kind != ']' && kind != 'X' && kind != '^' && kind != '\\');
        FUZZ_CHECK(kind >= 0x30 && kind <= 0x7e);
      }
      continue;
    }
    if (byte < 0x20 || byte == 0x7f) {
      const bool lineDrawing = allowed.locale != Locale::utf8 && (byte == 0x0e || byte == 0x0f);
      FUZZ_CHECK(byte == '\r' || byte == '\n' || byte == '\b' || lineDrawing);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      ++at;
      continue;
    }
    FUZZ_CHECK(allowed.locale != Locale::ascii);
    if (allowed.locale == Locale::latin1) {
      FUZZ_CHECK(byte >= 0xa0);  // 80h to 9Fh are C1 there
      ++at;
      continue;
    }
    // UTF-8: the shortest form of a code point past U+009F, no surrogate.
    const int length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
    FUZZ_CHECK(length > 0 && byte <= 0xf4 && at + length <= out.size());
    char32_t point = byte & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
      const auto follow = static_cast<unsigned char>(out[at + i]);
      FUZZ_CHECK((follow & 0xc0) == 0x80);
      point = (point << 6) | (follow & 0x3f);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    FUZZ_CHECK(point >= least[length] && point <= 0x10ffff && (point < 0xd800 || point > 0xdfff));
    FUZZ_CHECK(point > 0x9f);
    at += length;
  }
  FUZZ_CHECK(!kitty.open());
}

const TerminalSize kSizes[] = {
    {80, 25, 800, 500}, {40, 24, 0, 0},        {100, 30, 1000, 600}, {30, 20, 0, 0},
    {80, 24, 0, 0},     {132, 50, 1320, 1000}, {80, 25, 0, 0},       {200, 60, 1600, 1200},
};
const TerminalGraphics kGraphics[] = {TerminalGraphics::symbols, TerminalGraphics::sixel, TerminalGraphics::kitty};
const ColorDepth kColors[] = {ColorDepth::trueColor, ColorDepth::sixteen, ColorDepth::sixteenDarkBackgrounds};
const AlternateCharset kVt100LineDrawing{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"};
const AlternateCharset kShiftedLineDrawing{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f"};

}  // namespace
}  // namespace quirk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quirk;
  using namespace quirk::fuzz;
  Input input(data, size);
  const std::uint8_t setup = input.next();
  TerminalGraphics graphics = kGraphics[setup % 3];
  const PainterConfig config{(setup & 4) != 0, kColors[(setup >> 3) % 3], graphics};
  Allowed allowed;
  TerminalText text;
  switch ((setup >> 5) & 3) {
    case 2:
      allowed.locale = Locale::ascii;
      text = {"ANSI_X3.4-1968", kVt100LineDrawing};
      break;
    case 3:
      allowed.locale = Locale::latin1;
      text = {"ISO-8859-1", kShiftedLineDrawing};
      break;
    default:
      break;
  }
  ScreenPainter painter(config, kSizes[input.next() % std::size(kSizes)], text, makeChafaMatcher);
  Screen screen;
  // Sixel only while it is the way pictures are drawn (or was, just before the change);
  // kitty once it has been, since its image outlives the screen and is taken away later.
  bool kittyUsed = graphics == TerminalGraphics::kitty;
  auto check = [&](const std::string& out, TerminalGraphics before) {
    kittyUsed |= graphics == TerminalGraphics::kitty;
    allowed.sixel = graphics == TerminalGraphics::sixel || before == TerminalGraphics::sixel;
    allowed.kitty = kittyUsed;
    checkOutput(out, allowed);
  };

  for (int step = 0; step < 64 && input.more(); ++step) {
    std::string out;
    const TerminalGraphics before = graphics;
    switch (input.next() % 8) {
      case 0: {
        const int modes[] = {kTextMode, kCgaMode, kEgaMode};
        screen.setMode(modes[input.next() % 3]);
        break;
      }
      case 1: {
        screen.locate(input.next() % kRows + 1, input.next() % kColumns + 1);
        const int fg = input.next();
        const int bg = input.next();
        std::string bytes;
        for (int n = input.next() % 48; n > 0; --n) bytes += static_cast<char>(input.next());
        screen.putText(bytes, fg, bg);
        break;
      }
      case 2: {
        const int x = input.next() * kWidth / 256;
        const int y = input.next() * kHeight / 256;
        const int w = input.next() % 96;
        const int h = input.next() % 96;
        const int color = input.next();
        for (int dy = 0; dy < h; ++dy) {
          for (int dx = 0; dx < w; ++dx) screen.setPixel(x + dx, y + dy, color);
        }
        break;
      }
      case 3:
        painter.paint(screen, out);
        break;
      case 4:
        painter.resize(kSizes[input.next() % std::size(kSizes)], out);
        break;
      case 5:
        painter.repaint(out);
        break;
      case 6:
        screen.locate(input.next() % kRows + 1, input.next() % kColumns + 1);
        screen.setCursorVisible((input.next() & 1) != 0);
        break;
      case 7:
        graphics = kGraphics[input.next() % 3];
        painter.setGraphics(graphics, out);
        break;
    }
    check(out, before);
  }
  std::string out;
  painter.paint(screen, out);
  check(out, graphics);
  return 0;
}
