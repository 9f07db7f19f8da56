#include "engine/render/WindowPlatform.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <sys/stat.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiMesh.h"
#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "engine/io/Resources.h"
#include "engine/io/TcpSocket.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/GuiPicture.h"
#include "engine/render/Png.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

#ifdef __EMSCRIPTEN__
// The browser: the page's own functions, the persistent folder, the pointer lock the page may
// drop by itself (Escape), a lost WebGL context. Each of these is a small script run on the page.
EM_JS(int, PageCall, (const char* name, const char* arg), {
  var host = globalThis.voltranePage;
  var f = host && host[UTF8ToString(name)];
  if (typeof f !== 'function') return 0;
  var a = UTF8ToString(arg);
  try { if (a.length === 0) f(); else f(a); } catch (e) { console.error('voltranePage.' + UTF8ToString(name) + ': ' + e); }
  return 1;
});
// Writes the persistent folder (IndexedDB) through; a write asked for while one runs follows it.
EM_JS(void, StorageWriteThrough, (), {
  if (typeof IDBFS === 'undefined' || !Module.persistentFolder) return;
  if (Module.storageSyncing) { Module.storageAgain = true; return; }
  Module.storageSyncing = true;
  FS.syncfs(false, function done(err) {
    if (err) console.error('storage: ' + err);
    if (Module.storageAgain) { Module.storageAgain = false; FS.syncfs(false, done); return; }
    Module.storageSyncing = false;
  });
});
#else
// The paths of the shared libraries loaded into the process.
std::set<std::string> LoadedLibraries() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// Keeps the libraries loaded since BEFORE (the GL driver that the window and its context brought
// in) loaded to the end of the process. SDL unloads the driver when video shuts down, and Mesa's
// leaves allocations that only its own globals point to: unloaded, they would be reported as
// leaks of an unknown module by the leak checker, which only the process's own code should trip.
void KeepLoadedSince(const std::set<std::string>& before) {
  for (const std::string& name : LoadedLibraries())
    if (!before.count(name)) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// Tells every component that the application went to the background (minimised, the page or app
// hidden) or came back.
void Lifecycle(bool paused) {
  Scene::Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
  Log("Window - {}", paused ? "hidden: the application pauses" : "shown: the application resumes");
}

class WindowPlatform : public Platform {
 public:
  WindowPlatform(SDL_Window* w, SDL_GLContext c, WindowOptions o) : window_(w), context_(c), options_(std::move(o)) {}

  ~WindowPlatform() override {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (inFlight_) glDeleteSync(inFlight_);
    renderer_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Init() {
    renderer_ = std::make_unique<GLRenderer>();
    if (!renderer_->Init()) return false;
    TouchScreenKeyboard::isSupported = SDL_HasScreenKeyboardSupport() == SDL_TRUE;
    Input::touchDevice = SDL_GetNumTouchDevices() > 0;
    // Game controllers are opened as they are attached (those present at start arrive as
    // attach events too); a machine without the subsystem simply has none.
    padsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!padsStarted_) Log("Window - no game controllers: {}", SDL_GetError());
    if (!TouchScreenKeyboard::isSupported) SDL_StartTextInput();
    UpdateSize();
    ApplyDisplaySettings();
    return true;
  }

  std::string Failure() const override { return failure_; }

  bool PollEvents() override {
    bool open = failure_.empty();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateSize();
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) shown_.reset();  // the window system lost what it showed
          // A desktop window minimised and restored, a page hidden and shown: the same events.
          if ((e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) && !paused_)
            Lifecycle(paused_ = true);
          if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) && paused_)
            Lifecycle(paused_ = false);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          KeyCode k = KeyFromScancode(e.key.keysym.scancode);
          if (e.type == SDL_KEYDOWN && e.key.repeat)
            Input::QueueKeyRepeat(k);
          else
            Input::QueueKey(k, e.type == SDL_KEYDOWN);
          break;
        }
        case SDL_TEXTINPUT: Input::QueueText(e.text.text); break;
        case SDL_MOUSEMOTION:
          if (Cursor::locked)
            Input::QueueMouseMotion({e.motion.xrel * scale_.x, -e.motion.yrel * scale_.y});
          else
            Input::QueueMouseMove(ToBottomLeft(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE                                      ? 2
                                                                                              : -1;
          if (b < 0) break;
          if (!Cursor::locked) Input::QueueMouseMove(ToBottomLeft(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          Input::QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
          break;
        }
        case SDL_MOUSEWHEEL: Input::QueueScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)}); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                          : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                   : TouchPhase::Moved;
          Input::QueueTouch(static_cast<int>(e.tfinger.fingerId), ph,
                            {e.tfinger.x * static_cast<float>(Screen::width),
                             (1.0f - e.tfinger.y) * static_cast<float>(Screen::height)});
          break;
        }
        case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          if (e.cbutton.button < static_cast<int>(PadButton::Count))
            Input::QueuePadButton(static_cast<PadButton>(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
          break;
        case SDL_CONTROLLERAXISMOTION:
          if (e.caxis.axis < static_cast<int>(PadAxis::Count))
            Input::QueuePadAxis(static_cast<PadAxis>(e.caxis.axis), PadAxisValue(e.caxis.value));
          break;
        default: break;
      }
    }
    if (Screen::fullScreen != appliedFullScreen_ || WantedVsync() != appliedVsync_ ||
        Cursor::locked != appliedLock_)
      ApplyDisplaySettings();
    if (TouchScreenKeyboard::isSupported) {
      // The player put the keyboard away (its hide or back key) while the field still wanted it.
      bool shown = SDL_IsScreenKeyboardShown(window_) == SDL_TRUE;
      if (keyboardShown_ && !shown && TouchScreenKeyboard::wanted) Input::QueueScreenKeyboardHidden();
      keyboardShown_ = shown;
    }
    if (TouchScreenKeyboard::isSupported && TouchScreenKeyboard::wanted != SDL_IsTextInputActive()) {
      if (TouchScreenKeyboard::wanted)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
    return open;
  }

  // The cameras' passes are drawn once the GUI is known: a full-screen opaque GUI image (the
  // loading screen's background) hides them, and they are not drawn at all then.
  void RenderScene() override { passes_ = BuildFramePasses(Screen::width, Screen::height); }

  // While a loading screen drains its queue, frames follow each other at once and most of them
  // show exactly what the one before showed (its percentage moves a step every few frames): such
  // a frame is neither drawn nor presented, and the window keeps the picture it has. Only frames
  // whose pixels all come from the GUI mesh are compared; a screenshot's frame is always drawn.
  void EndGUI() override {
    const GuiMesh& mesh = GUI::mesh();
    std::optional<size_t> cover = renderer_->CoveringBatch(mesh, Screen::width, Screen::height);
    std::optional<GuiPicture> picture;
    if (Application::runUnpaced && (cover || passes_.empty()) && !ScreenshotDue())
      picture = GuiPicture::Of(mesh, cover.value_or(0), Screen::width, Screen::height);
    reused_ = picture && shown_ && *picture == *shown_;
    if (reused_) {
      passes_.clear();
      return;
    }
    shown_ = std::move(picture);
    const size_t first = cover.value_or(0);
    bool guiScenes = false;
    for (size_t b = first; b < mesh.batches.size() && !guiScenes; ++b) guiScenes = mesh.batches[b].scene != nullptr;
    renderer_->BeginFrame(Screen::width, Screen::height, guiScenes);
    if (!cover) renderer_->DrawScenes(passes_);  // also with none: the overlay
    passes_.clear();
    renderer_->DrawGui(mesh, first);
  }

  void Present() override {
    if (reused_) return;
    renderer_->EndFrame();
    for (const WindowOptions::Screenshot& s : options_.screenshots) {
      if (s.frame != Time::frameCount + 1) continue;
      TexturePtr shot = renderer_->ReadPixels();
      if (WritePngFile(s.file, *shot)) {
        Log("Screenshot - frame {} saved to {}", s.frame, s.file);
      } else {
        Log("Screenshot - cannot write {}", s.file);
        failure_ = "screenshot " + s.file + " could not be written";
      }
    }
    SDL_GL_SwapWindow(window_);
    ++presented_;
#ifndef __EMSCRIPTEN__
    // At most one frame is drawn behind this one. A swap of the offscreen driver's surface
    // neither flushes nor waits: Mesa's software renderer would go on queueing frame after frame
    // (tens of MB each second) while its threads draw slower than the frames come. A real
    // window's swap has waited already, and then this costs nothing more.
    if (inFlight_) {
      glClientWaitSync(inFlight_, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNs);
      glDeleteSync(inFlight_);
    }
    inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
#endif
  }

#ifdef __EMSCRIPTEN__
  // The browser shows a frame once the script returns to it, and calls the next one from its
  // animation frames; a frame-rate target below the display's skips animation frames.
  void RunLoop(const std::function<double()>& frame) override {
    loop_ = frame;
    emscripten_set_main_loop_arg([](void* self) { static_cast<WindowPlatform*>(self)->BrowserFrame(); }, this, 0, 1);
  }

  void BrowserFrame() {
    // What the sockets received since the last animation frame, before the frame reads it.
    TcpSocket::PollCompletions();
    // Half a display frame early counts as due: animation frames come at the display's rate.
    if (Time::Now() + 0.004 < due_) return;
    due_ = loop_();
    if (due_ < 0) {
      emscripten_cancel_main_loop();
      Log("Window - the frame loop ended");
    }
    if (++frames_ % 10 == 0) WriteThroughChanges();
  }

  // The persistent folder (the preferences and the download cache) is written through to the
  // browser's storage when a file in it changed: each save writes a new file and renames it over
  // the old one, so the set of file numbers changes with every save.
  void WriteThroughChanges() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(Prefs::DefaultPath()).parent_path();
    size_t mark = 0;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      struct stat st {};
      if (stat(it->path().c_str(), &st) == 0) mark = mark * 1000003u + static_cast<size_t>(st.st_ino) + static_cast<size_t>(st.st_size);
    }
    // The first look only learns what the storage gave at start.
    if (storedMark_ && mark != *storedMark_) StorageWriteThrough();
    storedMark_ = mark;
  }
#endif

  void ApplyDisplaySettings() override {
    if (Screen::fullScreen != appliedFullScreen_) {
      SDL_SetWindowFullscreen(window_, Screen::fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      appliedFullScreen_ = Screen::fullScreen;
      UpdateSize();
    }
    if (WantedVsync() != appliedVsync_) {
      appliedVsync_ = WantedVsync();
      SDL_GL_SetSwapInterval(appliedVsync_ > 0 ? 1 : 0);
      // The offscreen driver accepts a swap interval but never waits for a display.
      const char* driver = SDL_GetCurrentVideoDriver();
      pacedByPresent_ = SDL_GL_GetSwapInterval() != 0 && !(driver && std::string(driver) == "offscreen");
    }
    if (Cursor::locked != appliedLock_) {
      // In a browser the lock (and full screen) are asked for now and granted by the page at the
      // next click or key, which counts as the player's gesture.
      SDL_SetRelativeMouseMode(Cursor::locked ? SDL_TRUE : SDL_FALSE);
      appliedLock_ = Cursor::locked;
    }
  }

  bool Headless() const override { return false; }
  bool PacedByPresent() const override { return pacedByPresent_; }
  int64_t FramesPresented() const override { return presented_; }

 private:
  // A loading screen runs its frames back to back: no wait for the display while it shows.
  static int WantedVsync() { return Application::runUnpaced ? 0 : Application::vSyncCount; }

  bool ScreenshotDue() const {
    for (const WindowOptions::Screenshot& s : options_.screenshots)
      if (s.frame == Time::frameCount + 1) return true;
    return false;
  }

  // SDL's axis range (-32768..32767) as -1..1.
  static float PadAxisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

  void OpenPad(int deviceIndex) {
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
      Log("Window - cannot open game controller {}: {}", deviceIndex, SDL_GetError());
      return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads_.count(id)) {
      SDL_GameControllerClose(pad);
      return;
    }
    pads_[id] = pad;
    Log("Window - game controller attached: {}", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
  }

  // A controller pulled out lets go of everything it held, so nothing stays pressed.
  void ClosePad(SDL_JoystickID id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    Log("Window - game controller detached");
    for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) Input::QueuePadButton(static_cast<PadButton>(b), false);
    for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a) Input::QueuePadAxis(static_cast<PadAxis>(a), 0.0f);
  }

  // High-DPI screens: the GUI works in drawable pixels, window points are scaled to them.
  void UpdateSize() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (dw > 0 && dh > 0) {
      Screen::width = dw;
      Screen::height = dh;
    }
    scale_ = {ww > 0 ? static_cast<float>(dw) / ww : 1.0f, wh > 0 ? static_cast<float>(dh) / wh : 1.0f};
  }

  glm::vec2 ToBottomLeft(float x, float y) const {
    return {x * scale_.x, static_cast<float>(Screen::height) - y * scale_.y};
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  WindowOptions options_;
  std::unique_ptr<GLRenderer> renderer_;
  std::vector<std::shared_ptr<const ScenePass>> passes_;
  std::optional<GuiPicture> shown_;  // what the window shows, when known from the GUI mesh alone
  bool reused_ = false;              // this frame is the one the window shows: nothing drawn
  GLsync inFlight_ = nullptr;        // the last presented frame's end
#ifndef __EMSCRIPTEN__
  static constexpr GLuint64 kFrameWaitNs = 1'000'000'000;  // a hung driver does not stop the game
#endif
  int64_t presented_ = 0;
  glm::vec2 scale_{1.0f};
  bool appliedFullScreen_ = false;
  std::string failure_;
  int appliedVsync_ = -1;
  bool pacedByPresent_ = false;
  bool appliedLock_ = false;
  bool padsStarted_ = false;
  bool keyboardShown_ = false;
  bool paused_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
#ifdef __EMSCRIPTEN__
  std::function<double()> loop_;
  double due_ = 0.0;
  std::optional<size_t> storedMark_;
  int64_t frames_ = 0;
#endif
};

// Gives window W the picture in the PNG file PATH as its icon (the title bar, the task bar).
void SetIcon(SDL_Window* w, const std::string& path) {
  TexturePtr icon = ReadPngFile(path);
  if (!icon || !icon->LoadPixels()) {
    Log("Window - no icon: cannot read {}", path);
    return;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels.data(), icon->width, icon->height, 32,
                                                      icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    Log("Window - no icon: {}", SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(w, s);  // SDL keeps its own copy
  SDL_FreeSurface(s);
  Log("Window - icon {} ({} x {})", path, icon->width, icon->height);
}

}  // namespace

#ifdef __EMSCRIPTEN__
bool Host::CallPage(const std::string& name, const std::string& arg) { return PageCall(name.c_str(), arg.c_str()) != 0; }

// The page's data file of what is needed only later has been unpacked into the data folder.
extern "C" EMSCRIPTEN_KEEPALIVE void voltrane_data_added() { Resources::Relist(); }

// The page's way in: Module.hostCall(NAME, VALUE) on the page calls this.
extern "C" EMSCRIPTEN_KEEPALIVE void voltrane_host_call(const char* name, const char* value) {
  if (Host::onCall && name) Host::onCall(name, value ? value : "");
}
#else
bool Host::CallPage(const std::string&, const std::string&) { return false; }
#endif

std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options) {
#ifndef __EMSCRIPTEN__
  // Without a display (a server, a test machine) SDL's offscreen driver still renders; a browser
  // always has its canvas.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!driver || !*driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    Log("Window - no display; using the offscreen video driver");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
#endif
  // Touches are turned into the pointer by Input itself (the first finger), the same way for
  // the platform and for input scripts; SDL's own mouse copies of them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
#ifndef __EMSCRIPTEN__
  const std::set<std::string> before = LoadedLibraries();
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log("Window - cannot start video: {}", SDL_GetError());
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // No multisampled window: the renderer draws into its own multisampled frame when
  // anti-aliasing is on, so the level can change while the game runs.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (Screen::fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
  if (!w) {
    Log("Window - cannot open a window: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  if (!options.icon.empty()) SetIcon(w, options.icon);
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) {
    Log("Window - no OpenGL ES 3.0 context: {}", SDL_GetError());
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
#ifndef __EMSCRIPTEN__
  KeepLoadedSince(before);
#endif
  Log("Window - {} x {}, {} on {}", options.width, options.height,
      reinterpret_cast<const char*>(glGetString(GL_VERSION)), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  auto p = std::make_unique<WindowPlatform>(w, c, options);
  if (!p->Init()) return nullptr;
  return p;
}

}  // namespace engine
