/*
 * Carries a program's calls to the machine's screen, keyboard, speaker, BIOS bytes and disk, and
 * holds what belongs to one run: colours, pen, key handler and open file. Calls that reach the
 * machine take a step() first, which is where a pending Caps Lock handler gets to run. A text file
 * goes through openText, then field reads or line writes, then closeFile; between holdFiles and
 * commitFiles a closed output file is queued instead of put in place. Chaining, ending and fatal
 * errors all leave the program by exception.
 */
#include "common/runtime.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "machine/disk.h"
#include "machine/drawing.h"
#include "machine/machine.h"
#include "machine/number.h"

namespace quirk {

// The base class is built first, so the message is composed from file and problem before they are
// moved into the members.
FieldError::FieldError(std::string file, int line, std::string problem)
    : FatalError(file + ", line " + std::to_string(line) + ": " + problem),
      file_(std::move(file)),
      line_(line),
      problem_(std::move(problem)) {}

// The one open text file: the whole contents and a read position, or a write under way.
struct Runtime::OpenFile {
  std::string name;
  FileMode mode = FileMode::read;
  std::string text;
  std::size_t pos = 0;
  int line = 1;
  // Set only in write mode; text, pos and line serve read mode.
  std::optional<Disk::Write> write;
};

// The files closed since holdFiles(), written out whole and waiting to go in place.
struct Runtime::HeldFiles {
  std::vector<Disk::Write> writes;
};

Runtime::Runtime(Machine& machine, std::optional<ChainData> block) : machine_(machine), block_(std::move(block)) {}

// Defined here because the unique_ptr members need the full OpenFile and HeldFiles to destroy
// them.
Runtime::~Runtime() = default;

void Runtime::step(bool poll) {
  if (!poll) machine_.noteStep();
  // The order matters: inside the handler the trap is not taken, so a press made meanwhile is not
  // consumed by the handler's own steps.
  if (inHandler_ || !machine_.keyboard().takeCapsTrap() || !capsHandler_) return;
  // The handler calls back into this class, and each such call steps again; the flag keeps it from
  // starting inside itself.
  inHandler_ = true;
  capsHandler_();
  inHandler_ = false;
}

// --- Screen -------------------------------------------------------------------------

void Runtime::keyLabelsOff() { step(); }

void Runtime::setScreenMode(int mode) {
  step();
  if (mode != kTextMode && mode != kCgaMode && mode != kEgaMode) fatal("Illegal screen mode " + std::to_string(mode));
  // Asking for the mode already in force changes neither the picture nor the colours.
  if (mode != machine_.screen().mode()) {
    machine_.screen().setMode(mode);
    machine_.trace("mode " + std::to_string(mode));
    fg_ = mode == kEgaMode ? 15 : 7;
    bg_ = 0;
  }
}

void Runtime::clearScreen() {
  step();
  machine_.screen().clear(fg_, bg_);
}

void Runtime::setColors(int a, int b) {
  step();
  if (machine_.screen().mode() == kCgaMode) {
    // Background a; palette b has only palette 1 on this machine.
    machine_.screen().setCgaBackground(a);
    // fg_ and bg_ stay as they were, so text in this mode keeps its colours.
    return;
  }
  fg_ = a;
  bg_ = b;
}

void Runtime::locate(int row, int column) {
  step();
  machine_.screen().locate(row, column);
}

void Runtime::putText(std::string_view text) {
  step();
  machine_.screen().putText(text, fg_, bg_);
}

void Runtime::putLine(std::string_view text) {
  step();
  machine_.screen().putText(text, fg_, bg_);
  machine_.screen().newLine(fg_, bg_);
}

// --- Graphics -----------------------------------------------------------------------

void Runtime::drawBox(int x1, int y1, int x2, int y2, int color, bool filled) {
  step();
  quirk::drawBox(machine_.screen(), {x1, y1}, {x2, y2}, color, filled);
  // Only the point moves; the strokes keep their colour. plotPoint replaces the whole pen instead.
  pen_.at = {x2, y2};
}

void Runtime::plotPoint(int x, int y, int color) {
  step();
  machine_.screen().setPixel(x, y, color);
  pen_ = StrokePen{{x, y}, color};
}

void Runtime::drawStrokes(std::string_view commands) {
  step();
  quirk::drawStrokes(machine_.screen(), pen_, commands);
}

void Runtime::floodFill(int x, int y, int paint, std::optional<int> border) {
  step();
  quirk::floodFill(machine_.screen(), {x, y}, paint, border.value_or(paint));
}

void Runtime::drawCircle(int x, int y, int radius, int color) {
  step();
  quirk::drawCircle(machine_.screen(), {x, y}, radius, color);
  pen_.at = {x, y};
}

// --- Keyboard -------------------------------------------------------------------------

std::string Runtime::readKey() {
  step(true);
  return machine_.pollKey();
}

void Runtime::drainKeys() {
  step();
  machine_.drainKeys();
}

std::string Runtime::waitKey() {
  step();
  // The Caps Lock trap runs inside the wait, as between a loop's steps.
  return machine_.waitKey([this] { step(true); });
}

void Runtime::trapCapsLockKey(std::function<void()> handler) {
  step();
  capsHandler_ = std::move(handler);
  // An empty handler disarms the trap.
  machine_.keyboard().armCapsTrap(capsHandler_ != nullptr);
}

// --- Speaker, clock, random -------------------------------------------------------------

void Runtime::playTone(int frequencyHz, double ticks) {
  step();
  machine_.playTone(frequencyHz, ticks);
}

double Runtime::timerSeconds() {
  step(true);
  return machine_.timerSeconds();
}

double Runtime::randomUnit() {
  step();
  return machine_.randomUnit();
}

// --- BIOS ---------------------------------------------------------------------------------

int Runtime::biosPeek(int offset) {
  step();
  return machine_.bios().peek(offset);
}

void Runtime::biosPoke(int offset, int value) {
  step();
  machine_.bios().poke(offset, value);
}

// --- Files ----------------------------------------------------------------------------------

void Runtime::openText(std::string_view name, FileMode mode) {
  step();
  // This is fatal and outside the try, so a caller catching FileOpenError does not catch it.
  if (file_) fatal("File already open: " + file_->name);
  const std::string shown(name);
  const std::string traced = traceValue(name);
  const char* modeName = mode == FileMode::read ? "read" : "write";
  auto file = std::make_unique<OpenFile>();
  file->name = shown;
  file->mode = mode;
  try {
    if (mode == FileMode::read) {
      std::string reason;
      std::optional<std::string> text = machine_.disk().read(name, &reason);
      if (!text) throw std::runtime_error(reason);
      file->text = std::move(*text);
    } else {
      file->write.emplace(machine_.disk().beginWrite(name));
    }
  } catch (const std::exception& error) {
    machine_.trace("open " + traced + " " + modeName + " failed");
    throw FileOpenError("Cannot open " + shown + " for " + (mode == FileMode::read ? "reading" : "writing") + ": " +
                        error.what());
  }
  machine_.trace("open " + traced + " " + modeName + " ok");
  // Stored only after success, so a failed open leaves no file open and the caller may try another
  // name.
  file_ = std::move(file);
}

Runtime::OpenFile& Runtime::fileFor(FileMode mode, std::string_view operation) {
  if (!file_ || file_->mode != mode) fatal(std::string("No file open for ") + std::string(operation));
  return *file_;
}

// A field runs to the next comma or line end; blanks before it are skipped. A quoted
// string runs to its closing quote, and what follows up to the comma or line end is
// dropped. The end of the text, or a Ctrl-Z, is the end of the file.
std::string Runtime::nextField(bool isString) {
  // With "12, 7" and a line end, the first call returns "12" and stops after the comma; the second
  // skips the blank, returns "7" and moves to the next line.
  OpenFile& file = fileFor(FileMode::read, "reading");
  const std::string& t = file.text;
  std::size_t& p = file.pos;
  while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  if (p >= t.size() || t[p] == '\x1a') {
    throw FieldError(file.name, file.line, "the file ends before all its values are read");
  }
  std::string value;
  bool quoted = false;
  if (isString && t[p] == '"') {
    quoted = true;
    const std::size_t close = t.find('"', p + 1);
    // Without a closing quote the string takes the rest of the text, line ends included.
    const std::size_t end = close == std::string::npos ? t.size() : close;
    value = t.substr(p + 1, end - p - 1);
    p = close == std::string::npos ? t.size() : close + 1;
  }
  // Kept before the line end is consumed, so an error names the line the field stood on.
  const int line = file.line;
  while (p < t.size() && t[p] != ',' && t[p] != '\r' && t[p] != '\n' && t[p] != '\x1a') {
    if (!quoted) value += t[p];
    ++p;
  }
  // Consume the field's end: a comma, or one line end in any of its forms.
  if (p < t.size() && t[p] == ',') {
    ++p;
  } else if (p < t.size() && (t[p] == '\r' || t[p] == '\n')) {
    // CR LF counts as one line end; taken as two it would yield an empty field and a line number
    // too high.
    if (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') ++p;
    ++p;
    ++file.line;
  }
  if (!quoted) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  // An empty string is a valid value, an empty number is not: a blank line read as a number fails
  // here.
  if (value.empty() && !isString) throw FieldError(file.name, line, "a number is missing");
  return value;
}

void Runtime::readField(float& value) {
  step();
  // Read before nextField can move on to the next line. With no file open the 0 is never shown, as
  // nextField ends in a fatal error.
  const int line = file_ ? file_->line : 0;
  const std::string text = nextField(false);
  const std::optional<float> number = parseSingle(text);
  if (!number) throw FieldError(file_->name, line, "\"" + text + "\" is not a number");
  value = *number;
}

void Runtime::readField(std::int16_t& value) {
  step();
  const int line = file_ ? file_->line : 0;
  const std::string text = nextField(false);
  const std::optional<double> number = parseDecimal(text);
  if (!number) throw FieldError(file_->name, line, "\"" + text + "\" is not a number");
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // range is checked after rounding, so 32767.4 fits and 32767.5 becomes 32768 and is refused.
  const double rounded = std::nearbyint(*number);
  if (rounded < -32768 || rounded > 32767) {
    throw FieldError(file_->name, line, "\"" + text + "\" is too large for this value");
  }
  value = static_cast<std::int16_t>(rounded);
}

void Runtime::readField(std::string& value) {
  step();
  value = nextField(true);
}

// Takes no step itself; the public writers have already done so.
void Runtime::writeLine(std::string_view text) {
  OpenFile& file = fileFor(FileMode::write, "writing");
  file.write->append(text);
  file.write->append("\r\n");
}

void Runtime::writeValueLine(float value) {
  step();
  writeLine(formatNumber(value));
}

void Runtime::writeValueLine(std::int16_t value) {
  step();
  writeLine(std::to_string(value));
}

void Runtime::writeValueLine(std::string_view value) {
  step();
  writeLine("\"" + std::string(value) + "\"");
}

void Runtime::writeTextLine(std::string_view text) {
  step();
  writeLine(text);
}

void Runtime::closeFile() {
  step();
  if (!file_) return;
  // Taken out of file_ first, so no file counts as open even when the commit below fails.
  std::unique_ptr<OpenFile> file = std::move(file_);
  if (file->mode != FileMode::write) return;
  try {
    if (held_) {
      // Under a hold the write is only prepared; its place on the disk waits for commitFiles.
      file->write->prepare();
      held_->writes.push_back(std::move(*file->write));
    } else {
      file->write->commit();
    }
  } catch (const std::exception& error) {
    fatal(error.what());
  }
}

void Runtime::holdFiles() {
  step();
  // A second call keeps the files already held.
  if (!held_) held_ = std::make_unique<HeldFiles>();
}

void Runtime::commitFiles() {
  step();
  if (!held_) return;
  std::vector<Disk::Write> writes = std::move(held_->writes);
  // The hold ends before the commit is tried, so later closes commit directly whether or not it
  // succeeds. A file still open is not among these writes.
  held_.reset();
  try {
    machine_.disk().commit(writes);
  } catch (const std::exception& error) {
    fatal(error.what());
  }
}

// --- Program control -------------------------------------------------------------------

void Runtime::chainTo(std::string_view name) {
  step();
  // Thrown rather than returned, so the program's locals are destroyed on the way out; a catch of
  // everything in a program would stop the chain.
  throw ChainRequest{std::string(name), std::nullopt};
}

void Runtime::chainTo(std::string_view name, ChainData block) {
  step();
  throw ChainRequest{std::string(name), std::move(block)};
}

void Runtime::endProgram() {
  step();
  throw ProgramEnd{};
}

// No step comes first, so the Caps Lock handler cannot run ahead of the error.
void Runtime::fatal(const std::string& message) { throw FatalError(message); }

}  // namespace quirk
