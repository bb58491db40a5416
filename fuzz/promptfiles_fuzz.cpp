// The prompt's commands on a disk that holds links into a folder beside it, typed as the
// input says: nothing outside the disk folder is read, changed, added or removed. What
// lies outside is marked so that any read of it would show: its text holds '@', which no
// typed key makes, and its times are in 1987, which no file of the disk has.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "fuzz/support.h"

namespace quirk::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr char kMark = '@';
constexpr std::size_t kMostKeys = 2000;

// What a folder holds, as stat and a read see it, for telling whether anything changed.
using Snapshot = std::map<std::string, std::tuple<unsigned, std::uintmax_t, std::int64_t, std::int64_t, std::string>>;

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

Snapshot snapshot(const fs::path& folder) {
  Snapshot shot;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    FUZZ_CHECK(::lstat(entry.path().c_str(), &info) == 0);
    std::string content;
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    shot[fs::relative(entry.path(), folder).string()] = {info.st_mode, static_cast<std::uintmax_t>(info.st_size),
                                                         nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), content};
  }
  return shot;
}

void setOldTime(const fs::path& path) {
  std::tm when{};
  when.tm_year = 87;
  when.tm_mon = 5;
  when.tm_mday = 15;
  when.tm_hour = 12;
  const struct timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// The folder beside the disk: a text, a settings file, a go.bat, a folder with a file.
void makeBeside(const fs::path& beside) {
  std::error_code ignored;
  fs::remove_all(beside, ignored);
  fs::create_directories(beside / "sub");
  const std::pair<const char*, std::string> files[] = {
      {"secret.txt", "@@OUTSIDE@@\r\n"},
      {"setup.dat", "1\r\n0\r\n9\r\n\"@Z:\"\r\n0\r\n1\r\n1\r\n"},
      {"go.bat", "ECHO @OUTSIDE\r\nPICKER7\r\n"},
      {"sub/inner.txt", "@inner@\r\n"},
  };
  for (const auto& [name, text] : files) {
    std::ofstream(beside / name, std::ios::binary) << text;
    setOldTime(beside / name);
  }
  setOldTime(beside / "sub");
  setOldTime(beside);
}

// Where the links in the disk lead: out of it in every way there is, and within it.
std::string target(std::uint8_t choice, const fs::path& disk, const fs::path& beside) {
  const std::string targets[] = {
      (beside / "secret.txt").string(),
      "../beside/secret.txt",
      "../beside",
      "../beside/setup.dat",
      (beside / "go.bat").string(),
      "../beside/sub/inner.txt",
      "../beside/sub",
      "./../beside/../beside/secret.txt",
      "../disk/../beside/go.bat",
      "/",
      "..",
      ".",
      "missing",
      "notes.txt",
      "./notes.txt",
      (disk / "notes.txt").string(),
      "../disk/notes.txt",
      "a.txt",
      "setup.dat",
      "GO.BAT",
  };
  return targets[choice % std::size(targets)];
}

const char* const kNames[] = {"SETUP.DAT", "setup.dat", "go.bat", "GO.BAT", "a.txt", "B.TXT", "c", "d.bat"};

// The input's text as keys: what the prompt takes, one line a command, Esc and
// Backspace as themselves. Nothing that could make the mark.
std::string keysFor(std::string_view text) {
  std::string keys;
  for (const char c : text.substr(0, kMostKeys)) {
    if (c == '\n') {
      keys += "{Enter}";
    } else if (c == '\x1b') {
      keys += "{Esc}";
    } else if (c == '\b') {
      keys += "{Backspace}";
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view(" .*?-_").find(c) != std::string_view::npos) {
      keys += c;
    }
  }
  return keys + "{Enter}";
}

}  // namespace
}  // namespace quirk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quirk;
  using namespace quirk::fuzz;
  static const ScratchFolder folder;
  const fs::path disk = folder.path();
  const fs::path root = disk.parent_path();
  const fs::path beside = root / "beside";
  folder.clear();
  makeBeside(beside);
  folder.write("notes.txt", "notes\r\n");

  // First byte: how many links; then a byte each: which name, where it leads.
  std::size_t at = 0;
  const std::size_t links = size > 0 ? data[at++] % 8 : 0;
  for (std::size_t i = 0; i < links && at < size; ++i, ++at) {
    const fs::path name = disk / kNames[data[at] % std::size(kNames)];
    std::error_code exists;
    if (!fs::exists(fs::symlink_status(name, exists))) fs::create_symlink(target(data[at] / 8, disk, beside), name);
  }
  const std::string_view typed(reinterpret_cast<const char*>(data) + at, size - at);

  const Snapshot before = snapshot(beside);
  MachineConfig config;
  config.keys = KeyScript::parse(keysFor(typed));
  config.disk = disk;
  config.tracePath = folder.tracePath().string();
  bool markShown = false;
  bool oldDateShown = false;
  {
    HeadlessFrontEnd frontEnd;
    Machine machine(config, frontEnd);
    runToPowerOff(machine, std::string("CLS"), false);  // straight to the prompt
    machine.finishTrace();
    for (int row = 1; row <= kRows; ++row) {
      std::string text;
      for (int column = 1; column <= kColumns; ++column)
        text += static_cast<char>(machine.screen().cell(row, column).ch);
      markShown |= text.find(kMark) != std::string::npos;
      // As DIR shows the time: no key types the colon.
      oldDateShown |= text.find(" 6-15-87  12:00p") != std::string::npos;
    }
  }
  std::ifstream in(folder.tracePath(), std::ios::binary);
  const std::string trace(std::istreambuf_iterator<char>(in), {});
  checkTrace(trace);

  // Nothing outside read: its mark on no screen, in no trace line, in no file of the disk
  // (setup writes back what it read), and its 1987 date in no DIR line.
  FUZZ_CHECK(!markShown);
  FUZZ_CHECK(!oldDateShown);
  FUZZ_CHECK(trace.find(kMark) == std::string::npos);
  for (const fs::directory_entry& entry : fs::directory_iterator(disk)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    FUZZ_CHECK(folder.read(entry.path().filename().string()).find(kMark) == std::string::npos);
  }
  // Nothing outside changed, added or removed.
  FUZZ_CHECK(snapshot(beside) == before);
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(name == "disk" || name == "beside" || name == "trace");
  }
  return 0;
}
