// What the frame loop needs from the window system: events, drawing and presenting a frame, and
// who drives the loop; what the game needs from the host around it (a web page).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

/// Screen size in pixels (the drawable size on high-DPI screens) and application flags.
struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  static inline bool fullScreen = false;
};

struct Application {
  /// Frame-rate target in frames per second; -1 for the platform's default (no explicit cap).
  static inline int targetFrameRate = -1;
  /// Vertical-sync count (0 off, 1 every blank, ...).
  static inline int vSyncCount = 1;
  static inline bool runInBackground = true;
  /// While set (a loading screen draining its queue), frames run back to back: the frame loop
  /// does not sleep and the window does not wait for vertical sync.
  static inline bool runUnpaced = false;
  static inline bool quitRequested = false;
  static void Quit() { quitRequested = true; }
  /// The application's data folder (built-in resources live below it). The reference holds until
  /// the next SetDataPath.
  static const std::string& DataPath();
  static void SetDataPath(const std::string& path);
};

/// The platform layer of one run: the window, renderer and input (or their null forms when
/// headless). The frame loop calls these in order once per frame.
class Platform {
 public:
  virtual ~Platform() = default;
  /// Reads the pending window and input events; false when the user closed the window.
  virtual bool PollEvents() { return true; }
  /// Draws the 3D scene through every camera.
  virtual void RenderScene() {}
  /// Opens and closes the GUI passes of the frame (the toolkit records, the renderer draws).
  virtual void BeginGUI() {}
  virtual void EndGUI() {}
  /// Shows the finished frame; may block for vertical sync.
  virtual void Present() {}
  /// Applies Screen::fullScreen, Application::vSyncCount and the like after a change.
  virtual void ApplyDisplaySettings() {}
  /// True when there is no window (null renderer, silent audio).
  virtual bool Headless() const { return true; }
  /// True when Present() waits for the display (vertical sync really in effect), so the frame
  /// loop need not pace itself.
  virtual bool PacedByPresent() const { return false; }
  /// Frames really drawn and shown so far (a frame identical to the one shown may be skipped).
  virtual int64_t FramesPresented() const { return 0; }
  /// What went wrong that ends the run with a failure (a screenshot that could not be written);
  /// empty when nothing did. PollEvents() returns false once it is set.
  virtual std::string Failure() const { return {}; }
  /// Runs FRAME again and again until it returns a negative number; otherwise it returns when
  /// (Time::Now()) the next frame is due. Here the thread sleeps until then; in a browser the page
  /// must return to its event loop between frames, so the browser calls FRAME from its animation
  /// frames and this never returns.
  virtual void RunLoop(const std::function<double()>& frame);
};

/// True where the sockets complete on the frame loop's thread, polled before each frame, instead
/// of on a socket completion thread of their own: in a browser a socket moves only while the
/// page's event loop runs, between two frames.
#ifdef __EMSCRIPTEN__
inline constexpr bool kSocketsPolledByFrame = true;
#else
inline constexpr bool kSocketsPolledByFrame = false;
#endif

/// The page or app hosting the client, where there is one (the web build's page): the entry
/// points it calls by name, and its functions the game calls.
struct Host {
  /// Called with an entry point's NAME and VALUE when the page calls one
  /// (Module.hostCall("Main.cb_get_auth_id", "42")); unset, the call is dropped.
  static inline std::function<void(const std::string& name, const std::string& value)> onCall;
  /// Calls the page's global function NAME with the text ARG; false where there is no page or no
  /// such function.
  static bool CallPage(const std::string& name, const std::string& arg);
};

}  // namespace engine
