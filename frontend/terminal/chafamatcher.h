#pragma once

#include <memory>

#include "frontend/terminal/picture.h"

namespace quirk {

// libchafa's matcher: block and space symbols only, nothing wide, median colours, no
// dithering, and no preprocessing (that looks at the whole picture, and each cell must
// depend on its own pixels alone, so that it can be matched apart from the others).
std::unique_ptr<SymbolMatcher> makeChafaMatcher();

}  // namespace quirk
