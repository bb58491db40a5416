// The prompt's own commands. DIR, TYPE and DEL reach the disk's folder only, by names
// as the disk resolves them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "dos/commands.h"
#include "dos/dos.h"
#include "machine/machine.h"
#include "machine/text.h"

namespace quirk {
namespace {

constexpr int kTabWidth = 8;

// The names a command was given, split at blanks.
std::vector<std::string> words(std::string_view arguments) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < arguments.size()) {
    const std::size_t begin = arguments.find_first_not_of(" \t", at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(arguments.find_first_of(" \t", begin), arguments.size());
    out.emplace_back(arguments.substr(begin, end - begin));
    at = end;
  }
  return out;
}

// The one file name a command needs; empty after it has said what is wrong.
std::string oneName(Dos& dos, std::string_view arguments) {
  const std::vector<std::string> names = words(arguments);
  if (names.empty()) dos.say("Required parameter missing");
  if (names.size() > 1) dos.say("Too many parameters");
  return names.size() == 1 ? names.front() : std::string();
}

// A name's two parts as DOS keeps them: before and after its last dot.
std::pair<std::string, std::string> nameParts(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string(name), std::string()};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

bool sameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// * stands for any run of characters, ? for any one; case is blind. Goes back only to
// the last *, so no pattern takes long.
bool wildMatch(std::string_view text, std::string_view pattern) {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || sameLetter(pattern[p], text[t]))) {
      ++t;
      ++p;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As DIR matches: name and extension apart, and a pattern without an extension
// stands for every extension.
bool dirMatch(std::string_view name, std::string_view pattern) {
  const auto [base, extension] = nameParts(name);
  auto [patternBase, patternExtension] = nameParts(pattern);
  if (pattern.find('.') == std::string_view::npos) patternExtension = "*";
  return wildMatch(base, patternBase) && wildMatch(extension, patternExtension);
}

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// NAME     EXT     size   m-dd-yy   h:mma
std::string dirLine(const Disk::Entry& entry) {
  const auto [base, extension] = nameParts(toUpper(entry.name));
  std::tm local{};
  const std::time_t modified = entry.modified;
  localtime_r(&modified, &local);
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char when[32];
  std::snprintf(when, sizeof when, "  %2d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
  return padRight(base, 8) + " " + padRight(extension, 3) + padLeft(std::to_string(entry.size), 9) + when;
}

// A line of text as TYPE shows it: tabs to the next stop of eight.
std::string expandTabs(std::string_view line) {
  std::string out;
  for (const char c : line) {
    if (c == '\t') {
      out.append(kTabWidth - out.size() % kTabWidth, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

namespace builtin {

AfterCommand go(Dos& dos, std::string_view) { return dos.runBatch(); }

AfterCommand cls(Dos& dos, std::string_view) {
  dos.clearScreen();
  return AfterCommand::carryOn;
}

AfterCommand dir(Dos& dos, std::string_view arguments) {
  const std::vector<std::string> patterns = words(arguments);
  if (patterns.size() > 1) {
    dos.say("Too many parameters");
    return AfterCommand::carryOn;
  }
  const Disk& disk = dos.machine().disk();
  dos.say(" Volume in drive A has no label");
  dos.say(" Directory of  A:\\");
  dos.say("");
  std::size_t count = 0;
  for (const Disk::Entry& entry : disk.list()) {
    if (!patterns.empty() && !dirMatch(entry.name, patterns.front())) continue;
    dos.say(dirLine(entry));
    ++count;
  }
  if (count == 0) {
    dos.say("File not found");
    return AfterCommand::carryOn;
  }
  std::string total =
      padLeft(std::to_string(count), 9) + " File(s) " + padLeft(std::to_string(disk.freeBytes()), 9) + " bytes free";
  while (total.size() > static_cast<std::size_t>(kColumns) && total[0] == ' ') total.erase(0, 1);
  dos.say(total);
  return AfterCommand::carryOn;
}

AfterCommand type(Dos& dos, std::string_view arguments) {
  const std::string name = oneName(dos, arguments);
  if (name.empty()) return AfterCommand::carryOn;
  const std::optional<std::string> text = dos.machine().disk().read(name);
  if (!text) {
    dos.say("File not found");
    return AfterCommand::carryOn;
  }
  for (const std::string& line : textLines(*text)) dos.say(expandTabs(line));
  return AfterCommand::carryOn;
}

AfterCommand del(Dos& dos, std::string_view arguments) {
  const std::string name = oneName(dos, arguments);
  if (name.empty()) return AfterCommand::carryOn;
  try {
    switch (dos.machine().disk().remove(name)) {
      case Disk::Removal::removed:
        break;
      case Disk::Removal::missing:
        dos.say("File not found");
        break;
      case Disk::Removal::readOnly:
        dos.say("Access denied");
        break;
    }
  } catch (const std::runtime_error&) {
    dos.say("Access denied");
  }
  return AfterCommand::carryOn;
}

AfterCommand exit(Dos&, std::string_view) { return AfterCommand::exit; }

AfterCommand ignore(Dos&, std::string_view) { return AfterCommand::carryOn; }

}  // namespace builtin

}  // namespace quirk
