// The overdraw view: while it is on, the cameras' passes count the fragments they shade instead
// of colouring them, the screen shows the count of each pixel as a colour (none black, one blue,
// then green, yellow and red from five on), and the mean of the frame is kept here. Fragments are
// counted where they pass the depth test, the ones a shader throws away (cutouts) included.
#pragma once

namespace engine {

struct Overdraw {
  static inline bool show = false;
  /// Fragments shaded per pixel of the scene (the render-scaled picture) in the last frame drawn
  /// with the view on; 0 before the first.
  static inline double perPixel = 0.0;
};

}  // namespace engine
