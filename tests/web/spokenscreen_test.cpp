#include "frontend/web/spokenscreen.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/programs.h"
#include "machine/frontend.h"
#include "machine/machine.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

const std::string kSettings = "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n";

// What the page's live region is given at each present of a headless run, with the keys
// coming from the front end as the page's do: one at a poll after each present, so none
// is typed ahead of a screen. The machine runs on for a while after the last.
class ListeningFrontEnd final : public FrontEnd {
 public:
  explicit ListeningFrontEnd(const std::string& keys) {
    for (const ScriptedKey& key : KeyScript::parse(keys).keys) keys_.push_back(key.key);
  }
  bool realTime() const override { return false; }
  void present(const Screen& screen) override {
    if (auto text = spoken_.update(screen)) heard.push_back(*text);
    presented_ = true;
  }
  void waitForInput(std::chrono::steady_clock::time_point, InputSink& sink) override {
    if (!presented_) return;
    presented_ = false;
    if (!keys_.empty()) {
      spoken_.keyPressed();
      sink.keyPressed(keys_.front());
      keys_.pop_front();
    }
  }

  std::vector<std::string> heard;

 private:
  SpokenScreen spoken_;
  std::deque<KeyPress> keys_;
  bool presented_ = false;
};

std::vector<std::string> listen(const std::string& keys, const std::string& settings = kSettings) {
  test::TempDisk disk;
  if (!settings.empty()) disk.write("setup.dat", settings);
  MachineConfig config;
  config.disk = disk.path();
  config.keys = KeyScript::parse("{pause 200}");  // the time the machine runs, in ticks
  ListeningFrontEnd frontEnd(keys);
  Machine machine(config, frontEnd);
  installPrograms(machine);
  runToPowerOff(machine, std::string("PICKER7"), true);
  return frontEnd.heard;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SpokenScreen, TheNoticeIsReadWholeWithoutItsRules) {
  const std::vector<std::string> heard = listen("");
  ASSERT_FALSE(heard.empty());
  const std::string& notice = heard.back();
  EXPECT_TRUE(contains(notice, "This QUIRKOMATICS disk is being")) << notice;
  EXPECT_TRUE(contains(notice, "Press Any Key To Continue")) << notice;
  EXPECT_FALSE(contains(notice, "\u2550")) << "the double rule is read out: " << notice;
  EXPECT_EQ(notice.find("\n\n"), std::string::npos) << "empty rows are read: " << notice;
}

TEST(SpokenScreen, TheSplashIsAPictureThatAsksForAKey) {
  const std::vector<std::string> heard = listen("x");
  ASSERT_FALSE(heard.empty());
  const std::string& splash = heard.back();
  EXPECT_EQ(splash.rfind("A picture, with the words:\nAnother Fine Product From", 0), 0u) << splash;
  EXPECT_TRUE(contains(splash, "\nPress any key.")) << splash;
}

TEST(SpokenScreen, TheMenuIsReadWholeThenEachItemTheBarMovesTo) {
  const std::vector<std::string> heard = listen("xx{Down}{Down}{Up}");
  ASSERT_GE(heard.size(), 4u);
  const std::string& menu = heard[heard.size() - 4];
  EXPECT_GT(std::count(menu.begin(), menu.end(), '\n'), 4) << menu;
  // Each bar move reads the item alone, the one the cursor is on.
  const std::vector<std::string> moves(heard.end() - 3, heard.end());
  for (const std::string& item : moves) {
    EXPECT_EQ(item.find('\n'), std::string::npos) << item;
    EXPECT_TRUE(contains(menu, item)) << item << " is not on the menu:\n" << menu;
  }
  EXPECT_NE(moves[0], moves[1]);
  EXPECT_EQ(moves[0], moves[2]);
}

TEST(SpokenScreen, TheYesNoChooserReadsTheItemTheBarMovesTo) {
  // Without settings: setup's questions. The mouse question starts on No; Left and Right
  // move its bar.
  const std::vector<std::string> heard = listen("x{Enter}{Left}{Right}", "");
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[heard.size() - 2], "Yes");
  EXPECT_EQ(heard.back(), "No");
}

// Screens made by hand: the changes that are not new screens.
struct Change {
  const char* what;
  void (*before)(Screen&);
  void (*after)(Screen&);
  const char* heard;  // nullptr: nothing
};

void promptLines(Screen& screen, int count) {
  for (int i = 0; i < count; ++i) {
    screen.putText("A>TYPE " + std::to_string(i), 7, 0);
    screen.newLine(7, 0);
  }
}

const Change kChanges[] = {
    {"a letter typed at the prompt reads its row", [](Screen& s) { s.putText("A>", 7, 0); },
     [](Screen& s) { s.putText("G", 7, 0); }, "A>G"},
    {"a message and the next prompt read both rows", [](Screen& s) { s.putText("A>XYZ", 7, 0); },
     [](Screen& s) {
       s.newLine(7, 0);
       s.putText("Bad command or file name", 7, 0);
       s.newLine(7, 0);
       s.putText("A>", 7, 0);
     },
     "Bad command or file name\nA>"},
    {"a full screen scrolled by a row reads the new row", [](Screen& s) { promptLines(s, 24); },
     [](Screen& s) {
       s.putText("A>EXIT", 7, 0);
       s.newLine(7, 0);
     },
     "A>EXIT"},
    {"colours alone read nothing", [](Screen& s) { s.putText("Hello", 7, 0); },
     [](Screen& s) {
       s.locate(1, 1);
       s.putText("Hello", 14, 1);
       s.locate(1, 1);
     },
     nullptr},
    {"line characters alone read nothing", [](Screen& s) { s.putText("Hello", 7, 0); },
     [](Screen& s) {
       s.locate(3, 1);
       s.putText("\xc9\xcd\xcd\xbb", 7, 0);
       s.locate(1, 6);
     },
     nullptr},
};

TEST(SpokenScreen, WhatChangedSinceTheKeyIsReadTogether) {
  // A report and then the prompt, presented one after the other after one key: the
  // second reading holds both, so the report is not lost under the prompt.
  Screen screen;
  SpokenScreen spoken;
  screen.putText("Is this correct?", 7, 0);
  spoken.update(screen);
  spoken.keyPressed();
  screen.newLine(7, 0);
  screen.putText("Cannot write SETUP.dat", 15, 0);
  EXPECT_EQ(spoken.update(screen).value_or(""), "Cannot write SETUP.dat");
  screen.newLine(7, 0);
  screen.putText("A>", 7, 0);
  EXPECT_EQ(spoken.update(screen).value_or(""), "Cannot write SETUP.dat\nA>");
  EXPECT_FALSE(spoken.update(screen)) << "the same screen again is read again";
}

TEST(SpokenScreen, SmallChangesReadOnlyWhatChanged) {
  for (const Change& change : kChanges) {
    Screen screen;
    SpokenScreen spoken;
    change.before(screen);
    spoken.update(screen);
    spoken.keyPressed();
    change.after(screen);
    const std::optional<std::string> heard = spoken.update(screen);
    if (change.heard == nullptr) {
      EXPECT_FALSE(heard) << change.what << ": " << *heard;
    } else {
      EXPECT_EQ(heard.value_or("(nothing)"), change.heard) << change.what;
    }
  }
}

}  // namespace
}  // namespace quirk
