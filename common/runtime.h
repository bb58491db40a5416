#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/chain.h"
#include "machine/drawing.h"
#include "machine/errors.h"    // FatalError and FileOpenError, which programs catch
#include "machine/keycodes.h"  // the codes readKey gives

namespace quirk {

class Machine;

enum class FileMode { read, write };

// A field of a text file that cannot be read: the file ends, or the text is of the
// wrong form. Carries where, so the caller can say which file and line.
class FieldError final : public FatalError {
 public:
  FieldError(std::string file, int line, std::string problem);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  int line_;
  std::string problem_;
};

// The run-time services a program is written against: screen, keys, speaker, clock,
// random numbers, text files and chaining. One Runtime is one run of one program, so
// everything here (colours, the open file, the key trap) starts fresh with each run;
// the machine underneath keeps the screen, the BIOS bytes and the clock.
//
// Every call forwards to the machine. Before each call the Caps Lock trap handler runs
// if its key was pressed, which is what "between steps" means here.
class Runtime final {
 public:
  Runtime(Machine& machine, std::optional<ChainData> block);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // --- Screen ---------------------------------------------------------------------
  void keyLabelsOff();
  // 0: 40x25 text; 1: 320x200 in 4 colours; 7: 320x200 in 16 colours.
  void setScreenMode(int mode);
  // To the background in force; cursor to row 1, column 1.
  void clearScreen();
  // Modes 0 and 7: foreground a on background b. Mode 1: background a, palette b.
  void setColors(int a, int b);
  void locate(int row, int column);
  void putText(std::string_view text);
  void putLine(std::string_view text);

  // --- Graphics (modes 1 and 7) --------------------------------------------------------
  void drawBox(int x1, int y1, int x2, int y2, int color, bool filled);
  // The pixel becomes the current point, and its colour the strokes' colour.
  void plotPoint(int x, int y, int color);
  void drawStrokes(std::string_view commands);
  // Without a border colour the border is the paint colour.
  void floodFill(int x, int y, int paint, std::optional<int> border = std::nullopt);
  void drawCircle(int x, int y, int radius, int color);

  // --- Keyboard -------------------------------------------------------------------
  // Never waits: "", one character, or NUL and a scan code.
  std::string readKey();
  void drainKeys();
  std::string waitKey();
  // The handler runs after the Caps Lock key is pressed while Caps Lock is on.
  void trapCapsLockKey(std::function<void()> handler);

  // --- Speaker, clock, random numbers -------------------------------------------------
  // 18.2 ticks a second; returns when done; 32767 Hz is silent but lasts its ticks.
  void playTone(int frequencyHz, double ticks);
  double timerSeconds();
  double randomUnit();

  // --- BIOS data area ---------------------------------------------------------------
  int biosPeek(int offset);
  void biosPoke(int offset, int value);

  // --- Text files, one open at a time, in the machine's current directory -------------
  // Throws FileOpenError, which the caller may catch.
  void openText(std::string_view name, FileMode mode);
  // The next value, ended by a comma or the line's end; strings may be quoted.
  void readField(float& value);
  void readField(std::int16_t& value);
  void readField(std::string& value);
  // The value in the settings file's form, then CR LF.
  void writeValueLine(float value);
  void writeValueLine(std::int16_t value);
  void writeValueLine(std::string_view value);
  void writeValueLine(const char* value) { writeValueLine(std::string_view(value)); }
  void writeTextLine(std::string_view text);
  // A file written is on the disk, whole, only once it is closed.
  void closeFile();
  // Files written from here to commitFiles() go on the disk together there, or none of
  // them: closing one writes it out whole, and the old files stay until the last is done.
  void holdFiles();
  // Puts the held files in place; a failure is a fatal error that names the file.
  void commitFiles();

  // --- Program control ----------------------------------------------------------------
  // Ends this program and starts the named one, with the block when there is one.
  [[noreturn]] void chainTo(std::string_view name);
  [[noreturn]] void chainTo(std::string_view name, ChainData block);
  // The block the chain that started this program brought, if any.
  const std::optional<ChainData>& chainedBlock() const { return block_; }
  [[noreturn]] void endProgram();
  // Ends the program with the run-time's error report.
  [[noreturn]] void fatal(const std::string& message);

 private:
  struct OpenFile;
  struct HeldFiles;

  // Runs a pending Caps Lock trap; a step that is not a poll also ends any polling loop.
  void step(bool poll = false);
  OpenFile& fileFor(FileMode mode, std::string_view operation);
  std::string nextField(bool isString);
  void writeLine(std::string_view text);

  Machine& machine_;
  std::optional<ChainData> block_;
  int fg_ = 7;
  int bg_ = 0;
  StrokePen pen_;
  std::function<void()> capsHandler_;
  bool inHandler_ = false;
  std::unique_ptr<OpenFile> file_;
  std::unique_ptr<HeldFiles> held_;  // between holdFiles() and commitFiles()
};

}  // namespace quirk
