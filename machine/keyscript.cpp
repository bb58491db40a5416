#include "machine/keyscript.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

#include "machine/number.h"
#include "machine/text.h"

namespace quirk {
namespace {

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

const std::array<NamedKey, 24> kNamedKeys = {{
    {"enter", KeyPress::character(key::kEnter)}, {"esc", KeyPress::character(key::kEsc)},
    {"tab", KeyPress::character(key::kTab)},     {"backspace", KeyPress::character(key::kBackspace)},
    {"up", KeyPress::extended(scan::kUp)},       {"down", KeyPress::extended(scan::kDown)},
    {"left", KeyPress::extended(scan::kLeft)},   {"right", KeyPress::extended(scan::kRight)},
    {"home", KeyPress::extended(scan::kHome)},   {"end", KeyPress::extended(scan::kEnd)},
    {"pgup", KeyPress::extended(scan::kPgUp)},   {"pgdn", KeyPress::extended(scan::kPgDn)},
    {"capslock", KeyPress::capsLock()},          {"f1", KeyPress::extended(scan::kF1)},
    {"f2", KeyPress::extended(scan::kF1 + 1)},   {"f3", KeyPress::extended(scan::kF1 + 2)},
    {"f4", KeyPress::extended(scan::kF1 + 3)},   {"f5", KeyPress::extended(scan::kF1 + 4)},
    {"f6", KeyPress::extended(scan::kF1 + 5)},   {"f7", KeyPress::extended(scan::kF1 + 6)},
    {"f8", KeyPress::extended(scan::kF1 + 7)},   {"f9", KeyPress::extended(scan::kF1 + 8)},
    {"f10", KeyPress::extended(scan::kF1 + 9)},  {"space", KeyPress::character(' ')},
}};

// No name in braces is longer than this: a '{' this far from any '}' is never closed.
constexpr std::size_t kLongestBraces = 1024;

// One piece of a script.
struct Item {
  enum class Kind { key, pause, early };
  Kind kind = Kind::key;
  KeyPress key;
  double pauseTicks = 0;
};

// Reads the piece at text[at], moving `at` past it. With `more`, text may follow: false
// (and `at` unmoved) when the text ends inside braces. Throws KeyScriptError.
bool readItem(std::string_view text, std::size_t& at, bool more, Item& item) {
  const char c = text[at];
  if (c != '{') {
    if (c == '}') throw KeyScriptError("unmatched '}' in key script");
    item = {Item::Kind::key, KeyPress::character(c), 0};
    ++at;
    return true;
  }
  if (at + 1 == text.size() && more) return false;
  if (at + 1 < text.size() && text[at + 1] == '{') {
    item = {Item::Kind::key, KeyPress::character('{'), 0};
    at += 2;
    return true;
  }
  const std::size_t close = text.find('}', at);
  if (close == std::string_view::npos) {
    if (more && text.size() - at < kLongestBraces) return false;
    throw KeyScriptError("unclosed '{' in key script");
  }
  const std::string name = toLower(text.substr(at + 1, close - at - 1));
  at = close + 1;
  if (name.rfind("pause ", 0) == 0) {
    const std::string_view digits = std::string_view(name).substr(6);
    const std::optional<double> ticks = parseDecimal(digits);
    if (!ticks || !(*ticks >= 0) || *ticks > 1e9) throw KeyScriptError("bad pause in key script: {" + name + "}");
    item = {Item::Kind::pause, {}, *ticks};
    return true;
  }
  if (name == "early") {
    item = {Item::Kind::early, {}, 0};
    return true;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) {
      item = {Item::Kind::key, named.key, 0};
      return true;
    }
  }
  throw KeyScriptError("unknown key in key script: {" + name + "}");
}

// A key with the pause and the {early} that came before it.
struct Pending {
  double pauseTicks = 0;
  bool early = false;

  // Takes in a piece; true when it was a key, made into `key`.
  bool take(const Item& item, ScriptedKey& key) {
    switch (item.kind) {
      case Item::Kind::pause:
        pauseTicks += item.pauseTicks;
        return false;
      case Item::Kind::early:
        early = true;
        return false;
      case Item::Kind::key:
        key = {item.key, pauseTicks, early};
        *this = {};
        return true;
    }
    return false;
  }
};

}  // namespace

KeyScript KeyScript::parse(std::string_view text) {
  KeyScript script;
  Pending pending;
  Item item;
  ScriptedKey key;
  for (std::size_t at = 0; at < text.size();) {
    readItem(text, at, false, item);
    if (pending.take(item, key)) script.keys.push_back(key);
  }
  script.trailingPauseTicks = pending.pauseTicks;
  return script;
}

// A script file, a piece at a time: what is read is let go as it is typed.
class KeyScriptFile {
 public:
  explicit KeyScriptFile(const std::filesystem::path& path) : in_(std::fopen(path.c_str(), "rb")) {
    if (!in_) throw KeyScriptError("cannot be read");
  }

  // The next key; false at the end of the file, with the pause after the last key.
  bool next(ScriptedKey& key, double& trailingPauseTicks) {
    // What comes before a key is its pause and {early}: nothing of them outlasts a call.
    Pending pending;
    Item item;
    for (;;) {
      while (at_ < buffer_.size() && (buffer_[at_] == '\n' || buffer_[at_] == '\r')) {
        if (buffer_[at_] == '\n') ++line_;
        ++at_;
      }
      if (at_ == buffer_.size()) {
        if (fill()) continue;  // what was read starts with line breaks too, maybe
        trailingPauseTicks = pending.pauseTicks;
        return false;
      }
      bool whole = false;
      try {
        whole = readItem(buffer_, at_, !ended_, item);
      } catch (const KeyScriptError& error) {
        throw KeyScriptError(std::string(error.what()) + " at line " + std::to_string(line_));
      }
      if (!whole) {
        fill();  // the piece goes on in what follows, or is read again as the file's last
        continue;
      }
      if (pending.take(item, key)) return true;
    }
  }

 private:
  // Reads on, keeping what is not yet read; false once the file has ended.
  bool fill() {
    if (ended_) return false;
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kChunk);
    buffer_.resize(kept + std::fread(buffer_.data() + kept, 1, kChunk, in_.get()));
    if (std::ferror(in_.get()) != 0) throw KeyScriptError("cannot be read on at line " + std::to_string(line_));
    if (std::feof(in_.get()) != 0) ended_ = true;
    return true;
  }

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  static constexpr std::size_t kChunk = 64 * 1024;
  // C's stdio rather than a stream: iostreams would add a fifth to quirk.wasm.
  std::unique_ptr<std::FILE, Closer> in_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
  int line_ = 1;
};

KeyScript KeyScript::fromFile(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw KeyScriptError("no such file");
  if (!S_ISREG(info.st_mode)) throw KeyScriptError("not a regular file");
  KeyScriptFile keys(path);
  ScriptedKey key;
  double trailing = 0;
  while (keys.next(key, trailing)) {
  }
  KeyScript script;
  script.file = path;
  return script;
}

KeyScriptReader::KeyScriptReader(const KeyScript& script) : script_(script) {
  if (script.file.empty()) {
    trailingPauseTicks_ = script.trailingPauseTicks;
    return;
  }
  try {
    file_ = std::make_unique<KeyScriptFile>(script.file);
  } catch (const KeyScriptError& error) {
    failure_ = error.what();
  }
}

KeyScriptReader::~KeyScriptReader() = default;

const ScriptedKey* KeyScriptReader::peek() {
  if (script_.file.empty()) return nextInList_ < script_.keys.size() ? &script_.keys[nextInList_] : nullptr;
  if (!readAhead_ && file_) {
    try {
      readAhead_ = file_->next(fromFile_, trailingPauseTicks_);
    } catch (const KeyScriptError& error) {
      failure_ = error.what();
    }
    if (!readAhead_) file_.reset();
  }
  return readAhead_ ? &fromFile_ : nullptr;
}

void KeyScriptReader::next() {
  if (script_.file.empty()) {
    ++nextInList_;
  } else {
    readAhead_ = false;
  }
}

}  // namespace quirk
