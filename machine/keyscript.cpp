#include "machine/keyscript.h"

#include <array>
#include <cctype>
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
    {"enter", KeyPress::character(13)},
    {"esc", KeyPress::character(27)},
    {"tab", KeyPress::character(9)},
    {"backspace", KeyPress::character(8)},
    {"up", KeyPress::extended(scan::kUp)},
    {"down", KeyPress::extended(scan::kDown)},
    {"left", KeyPress::extended(scan::kLeft)},
    {"right", KeyPress::extended(scan::kRight)},
    {"home", KeyPress::extended(scan::kHome)},
    {"end", KeyPress::extended(scan::kEnd)},
    {"pgup", KeyPress::extended(scan::kPgUp)},
    {"pgdn", KeyPress::extended(scan::kPgDn)},
    {"capslock", KeyPress::capsLock()},
    {"f1", KeyPress::extended(scan::kF1)},
    {"f2", KeyPress::extended(scan::kF1 + 1)},
    {"f3", KeyPress::extended(scan::kF1 + 2)},
    {"f4", KeyPress::extended(scan::kF1 + 3)},
    {"f5", KeyPress::extended(scan::kF1 + 4)},
    {"f6", KeyPress::extended(scan::kF1 + 5)},
    {"f7", KeyPress::extended(scan::kF1 + 6)},
    {"f8", KeyPress::extended(scan::kF1 + 7)},
    {"f9", KeyPress::extended(scan::kF1 + 8)},
    {"f10", KeyPress::extended(scan::kF1 + 9)},
    {"space", KeyPress::character(' ')},
}};

}  // namespace

KeyScript KeyScript::parse(std::string_view text) {
  KeyScript script;
  double pause = 0;
  bool early = false;
  auto add = [&](KeyPress key) {
    script.keys.push_back({key, pause, early});
    pause = 0;
    early = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '{') {
      if (c == '}') throw KeyScriptError("unmatched '}' in key script");
      add(KeyPress::character(c));
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      add(KeyPress::character('{'));
      ++i;
      continue;
    }
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos) throw KeyScriptError("unclosed '{' in key script");
    const std::string name = toLower(text.substr(i + 1, close - i - 1));
    i = close;
    if (name.rfind("pause ", 0) == 0) {
      const std::string_view digits = std::string_view(name).substr(6);
      const std::optional<double> ticks = parseDecimal(digits);
      if (!ticks || !(*ticks >= 0) || *ticks > 1e9) throw KeyScriptError("bad pause in key script: {" + name + "}");
      pause += *ticks;
      continue;
    }
    if (name == "early") {
      early = true;
      continue;
    }
    bool found = false;
    for (const NamedKey& named : kNamedKeys) {
      if (named.name == name) {
        add(named.key);
        found = true;
        break;
      }
    }
    if (!found) throw KeyScriptError("unknown key in key script: {" + name + "}");
  }
  script.trailingPauseTicks = pause;
  return script;
}

}  // namespace quirk
