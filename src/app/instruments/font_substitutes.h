// The font stand-ins moved to app/common/; this name stays for the code
// written before the move until it includes the new place.
#pragma once

#include "app/common/font_substitutes.h"
