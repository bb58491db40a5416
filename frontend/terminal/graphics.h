#pragma once

namespace quirk {

// How graphics modes are drawn in a terminal.
enum class TerminalGraphics { kitty, sixel, symbols };

}  // namespace quirk
