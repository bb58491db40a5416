#include "common/settings.h"

#include "common/runtime.h"

namespace quirk {

bool openSettings(Runtime& rt, std::string_view name) {
  try {
    rt.openText(name, FileMode::read);
    return true;
  } catch (const FileOpenError&) {
    return false;
  }
}

void readSettings(Runtime& rt, Settings& settings) {
  try {
    rt.readField(settings.monitor);
    rt.readField(settings.sound);
    rt.readField(settings.highlightColor);
    rt.readField(settings.driveSpec);
    rt.readField(settings.extraFlag);
    rt.readField(settings.mouse);
    rt.readField(settings.metric);
  } catch (const FieldError& error) {
    rt.fatal(error.file() + ", line " + std::to_string(error.line()) + ": " + error.problem() +
             ". Run SETUP to make a new one, or delete " + error.file() + ".");
  }
  rt.closeFile();
}

void writeSettings(Runtime& rt, std::string_view name, const Settings& settings) {
  // Nothing is escaped between the string line's quotes: a quote or a line end there
  // would not read back, so such a drive is refused before the file is touched.
  if (settings.driveSpec.find_first_of("\"\r\n") != std::string::npos) {
    rt.fatal("The drive designator holds a double quote or a line end, which " + std::string(name) +
             " cannot keep. Delete " + std::string(name) + ", then run SETUP.");
  }
  rt.openText(name, FileMode::write);
  rt.writeValueLine(settings.monitor);
  rt.writeValueLine(settings.sound);
  rt.writeValueLine(settings.highlightColor);
  rt.writeValueLine(std::string_view(settings.driveSpec));
  rt.writeValueLine(settings.extraFlag);
  rt.writeValueLine(settings.mouse);
  rt.writeValueLine(settings.metric);
  rt.closeFile();
}

}  // namespace quirk
