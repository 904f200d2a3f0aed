// The font stand-ins now live in app/common; this name still leads there for
// code written before the move.
#pragma once

#include "app/common/font_substitutes.h"
