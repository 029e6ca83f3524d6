// The default icon of the main window and its task-bar button: 32 x 32
// pixels, 8-bit RGBA, row by row (4,096 bytes), static data of the program.
#pragma once

#include "shared/bytes.h"

namespace vt::config {

struct WindowIcon {
  int width = 32;
  int height = 32;
  ByteView rgba;  // refers to static data, never copied
};

WindowIcon default_window_icon();

}  // namespace vt::config
