// The themes the window tests draw in: a light one that every test starts in, and a dark one as
// applications often set it.
#pragma once

#include <QPalette>

// Black text on white fields, in a grey window.
QPalette light_palette();
// The light palette with its main colours replaced.
QPalette dark_palette();
