#include "setup/confirmation.h"

#include <string>

#include "common/runtime.h"
#include "common/settings.h"
#include "setup/setupstate.h"
#include "setup/yesno.h"

namespace quirk {
namespace {

void writeAt(Runtime& rt, int row, const std::string& text) {
  rt.locate(row, 5);
  rt.putLine(text);
}

void drawSummary(Setup& setup) {
  Runtime& rt = setup.rt;
  const Settings& s = setup.settings;
  const int background = setup.backgroundColor;

  drawSetupFrame(setup);
  rt.setColors(11, background);
  writeAt(rt, 5, "Program setup file will be     ");
  writeAt(rt, 6, "written to your program disk.  ");
  writeAt(rt, 7, "The stored setup is:");

  // Only exactly 1 (or 0, for the monitor) picks a line; any other value gets the last.
  rt.setColors(15, background);
  writeAt(rt, 9,
          s.monitor == 0   ? "-Hercules Graphics (HGC) Monitor"
          : s.monitor == 1 ? "-Color Graphics (CGA) Monitor"
                           : "-Enhanced Graphics (EGA) Monitor");
  writeAt(rt, 10, s.mouse == 1 ? "-Mouse Installed" : "-No Mouse Installed");
  writeAt(rt, 11, s.sound == 1 ? "-Sound On" : "-Sound Off");
  writeAt(rt, 12, s.metric == 1 ? "-Metric Units" : "-US (English) Units");
  // The colour itself shows in the Y and N of the chooser below.
  writeAt(rt, 13, "-Highlight Color " + std::to_string(s.highlightColor + 1) + " (seen below)");

  rt.setColors(11, background);
  writeAt(rt, 15, "Is this correct?");
}

void showClosingMessage(Setup& setup) {
  Runtime& rt = setup.rt;
  const int background = setup.backgroundColor;

  rt.locate(17, 5);
  rt.setColors(11, background);
  rt.putLine("You are now ready to use the    ");
  rt.locate(18, 5);
  rt.setColors(14, background);
  rt.putText("QUIRKOMATICS ");
  rt.setColors(11, background);
  rt.putLine("programs. To start,");
  rt.locate(19, 5);
  rt.putText("just type GO, then press <Enter>.");
  rt.setColors(15, background);
  rt.locate(21, 8);
  rt.putText("Press Any Key To Continue");
}

}  // namespace

void confirmation(Setup& setup) {
  Runtime& rt = setup.rt;

  drawSummary(setup);
  setup.menu.selection = 1;
  const int answer = YesNoChooser(setup).choose(15, 22, 15, setup.backgroundColor);
  if (answer == -1) exitSetup(setup);
  if (answer == 2) return;

  // Settings first, then go.bat, each written whole and then put in place together, so
  // the disk never holds one run's settings beside another's go.bat; a disk that fails
  // is the run-time's to report, and leaves both old files.
  rt.holdFiles();
  writeSettings(rt, "SETUP.dat", setup.settings);
  writeLauncherBatch(setup);
  rt.commitFiles();

  // The key that closes this last screen sounds nothing.
  showClosingMessage(setup);
  rt.drainKeys();
  rt.waitKey();
  exitSetup(setup);
}

void writeLauncherBatch(Setup& setup) {
  Runtime& rt = setup.rt;
  const Settings& s = setup.settings;
  const bool hercules = s.monitor == 0;

  rt.openText("go.bat", FileMode::write);
  rt.writeTextLine("ECHO OFF");
  if (s.mouse == 1) rt.writeTextLine("MCURSOR H1 V1");
  if (hercules) {
    rt.writeTextLine("HINIT");
    rt.writeTextLine("HON");
  }
  rt.writeTextLine(setup.menuCommand);
  if (hercules) rt.writeTextLine("HOFF");
  rt.closeFile();
}

}  // namespace quirk
