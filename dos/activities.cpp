/*
 * Draws one screen for the chosen activity, listing the decoded settings block if one came with
 * the chain, then waits for a key and chains back to the menu. The block is decoded for display
 * only; what goes back is the one received.
 */
#include "dos/activities.h"

#include <array>
#include <string>

#include "common/runtime.h"
#include "common/sharedblock.h"
#include "machine/number.h"
#include "menu/activities.h"

namespace quirk {

void activityProgram(Runtime& rt, int number) {
  if (number < 1 || number > static_cast<int>(kActivities.size())) {
    rt.fatal("No activity " + std::to_string(number) + " on this disk");
  }
  // Relies on fatal() not returning: number 0 would otherwise wrap to a huge index.
  const Activity& activity = kActivities[static_cast<std::size_t>(number - 1)];
  rt.setScreenMode(0);
  rt.setColors(15, 1);
  rt.clearScreen();
  rt.locate(3, 5);
  rt.putText("Activity " + std::to_string(number) + ": " + std::string(activity.title));

  rt.setColors(11, 1);
  rt.locate(6, 5);
  if (!rt.chainedBlock()) {
    rt.putText("No settings were handed over.");
  } else {
    const SharedBlock block = SharedBlock::decode(*rt.chainedBlock());
    const std::array<std::string, 7> lines = {
        "Last choice:     " + formatNumber(block.lastChoice),
        "Monitor:         " + formatNumber(block.monitor),
        "Sound:           " + formatNumber(block.sound),
        "Highlight color: " + std::to_string(block.highlightColor),
        "Drive:           " + block.driveSpec,
        "Flag:            " + formatNumber(block.extraFlag),
        "Metric units:    " + formatNumber(block.metric),
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
      rt.locate(6 + static_cast<int>(i), 5);
      // From column 5, 36 characters end exactly at column 40, so a long drive text cannot run
      // past the row.
      rt.putText(lines[i].substr(0, 36));
    }
  }
  rt.setColors(14, 1);
  rt.locate(20, 5);
  rt.putText("Press any key to return to the menu");

  // Keys typed before the prompt appeared are dropped first, or one of them would end the screen
  // at once.
  rt.drainKeys();
  rt.waitKey();
  // Control must not come back from this call, or the chain without a block below would run too.
  if (rt.chainedBlock()) rt.chainTo("PICKER7", *rt.chainedBlock());
  rt.chainTo("PICKER7");
}

}  // namespace quirk
