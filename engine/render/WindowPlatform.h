// The platform of a run with a window: SDL2 window and events, an OpenGL ES 3.0 context through
// libepoxy, the GLES renderer, and screenshots. Headless runs use the null Platform instead.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Platform.h"

namespace engine {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Voltrane";
  /// A PNG file shown as the window's icon; empty for none.
  std::string icon;
  /// A PNG of the pixels of frame number FRAME (1 = the first frame), saved to FILE.
  struct Screenshot {
    long frame = 0;
    std::string file;
  };
  std::vector<Screenshot> screenshots;
};

/// Opens the window (the offscreen video driver, with one log line, where there is no display)
/// and sets Screen::width/height to the drawable size. Null, after logging why, when no window
/// or context can be had.
std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options);

}  // namespace engine
