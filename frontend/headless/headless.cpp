#include "frontend/headless/headless.h"
