/*
 * Turns the window's last size and full-screen flag into two lines of text and back, and works out
 * how the next window starts. Reading is all or nothing: an unreadable file, a malformed line or a
 * missing value gives no state. Writing clamps the size to the same bounds the parser checks, so
 * what is written here parses again. startWindowFrom then lays the options over whatever was read.
 */
#include "app/windowstate.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "app/userfiles.h"
#include "machine/disk.h"
#include "machine/text.h"

namespace quirk {
namespace {

// A size below the window's least or beyond what an X server can make is none of ours.
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 240;
constexpr int kLargestSide = 32767;

// from_chars must use up the whole text, so "960 ", "+960" and "12a" are refused, and ec refuses a
// number too large for int.
std::optional<int> side(std::string_view text, int least) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < least || value > kLargestSide) return std::nullopt;
  return value;
}

std::optional<WindowSize> parseSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = side(text.substr(0, x), kLeastWidth);
  const std::optional<int> height = side(text.substr(x + 1), kLeastHeight);
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

}  // namespace

std::optional<WindowState> parseWindowState(std::string_view text) {
  std::optional<WindowSize> size;
  std::optional<bool> fullscreen;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string_view content = trimmed(line);
    if (content.empty()) continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = trimmed(content.substr(0, equals));
    const std::string_view value = trimmed(content.substr(equals + 1));
    if (name == "size") {
      size = parseSize(value);
      if (!size) return std::nullopt;
    } else if (name == "fullscreen") {
      if (value != "on" && value != "off") return std::nullopt;
      fullscreen = value == "on";
    }
  }
  // Both names must have appeared. When one is repeated the last line counts, though a bad value
  // in an earlier line has already refused the file.
  if (!size || !fullscreen) return std::nullopt;
  return WindowState{*size, *fullscreen};
}

std::string windowStateText(const WindowState& state) {
  return "size = " + std::to_string(state.size.width) + "x" + std::to_string(state.size.height) +
         "\nfullscreen = " + (state.fullscreen ? "on" : "off") + "\n";
}

WindowState keptWindowState(const WindowState& state) {
  return {{std::clamp(state.size.width, kLeastWidth, kLargestSide),
           std::clamp(state.size.height, kLeastHeight, kLargestSide)},
          state.fullscreen};
}

std::optional<WindowState> readWindowState(const std::filesystem::path& path) {
  try {
    const std::optional<std::string> text = readUserFile(path);
    return text ? parseWindowState(*text) : std::nullopt;
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

void writeWindowState(const std::filesystem::path& path, const WindowState& state) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // A folder that already exists is not an error to create_directories, so ec means it could not
  // be made.
  if (ec) throw std::runtime_error("cannot make the folder " + path.parent_path().string() + ": " + ec.message());
  Disk::Write write = Disk(path.parent_path()).beginWrite(path.filename().string());
  write.append(windowStateText(keptWindowState(state)));
  write.commit();
}

void startWindowFrom(WindowOptions& window, const Options& options, const std::optional<WindowState>& remembered) {
  window.scale = options.scale;
  window.fill = options.fill;
  // The size is passed on even beside a scale; nothing here chooses between the two.
  if (remembered) window.size = remembered->size;
  // With fullscreen = on remembered and no options this is true; a scale makes it false, and an
  // explicit fullscreen option overrides both.
  window.fullscreen = options.fullscreen.value_or(!options.scale && remembered && remembered->fullscreen);
}

}  // namespace quirk
