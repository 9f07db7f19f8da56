// The OpenGL ES 3.0 renderer: draws the cameras' scene passes and the GUI mesh into the current
// GL context. Needs a context; the headless platform never creates one.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/gui/GuiMesh.h"
#include "engine/render/RenderList.h"

namespace engine {

class GLRenderer {
 public:
  GLRenderer();
  ~GLRenderer();
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  /// Compiles the shaders; false (after logging why) when the context cannot run them.
  bool Init();
  /// Starts a frame of WIDTH x HEIGHT pixels: picks the target (multisampled at the anti-aliasing
  /// level asked for now, QualitySettings, when GUISCENES: the GUI draws scenes of its own; else
  /// only the cameras' scene is), clears to black (as far as what is drawn then needs it), drops
  /// GL objects of freed assets.
  void BeginFrame(int width, int height, bool guiScenes = false);
  /// Draws the frame's camera passes in order: at the render scale (QualitySettings), in a
  /// picture of their own stretched over the frame, or straight into the frame at full scale. In
  /// the overdraw view (Overdraw) they count their fragments and show the counts.
  void DrawScenes(const std::vector<std::shared_ptr<const ScenePass>>& passes);
  /// Draws one camera's pass, scissored to CLIP (GUI coordinates, width < 0: no extra clip).
  void DrawScene(const ScenePass& pass, const Rect& clip = {0, 0, -1, -1});
  /// Draws the GUI over what is there from batch FIRST on; scene batches in it render their
  /// cameras in place.
  void DrawGui(const GuiMesh& mesh, size_t first = 0);
  /// The batch of the last opaque, unfaded quad of MESH that covers the whole frame (a loading
  /// screen's background): nothing drawn before it, scene or GUI, can show. None when there is
  /// no such quad.
  std::optional<size_t> CoveringBatch(const GuiMesh& mesh);
  /// The same for a frame of WIDTH x HEIGHT, asked before the frame is begun.
  std::optional<size_t> CoveringBatch(const GuiMesh& mesh, int width, int height);
  /// Ends the frame's drawing: a multisampled frame is resolved into the window.
  void EndFrame();
  /// Samples per pixel of the current frame's scene (0 without anti-aliasing).
  int samples() const;
  /// The frame's pixels (after EndFrame), row 0 at the top, alpha forced opaque.
  TexturePtr ReadPixels();
  /// Draw calls issued since BeginFrame.
  int drawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
