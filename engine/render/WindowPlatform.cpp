#include "engine/render/WindowPlatform.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiMesh.h"
#include "engine/input/Input.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderList.h"

namespace engine {
namespace {

KeyCode MapScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_RETURN: return KeyCode::Return;
    case SDL_SCANCODE_KP_ENTER: return KeyCode::KeypadEnter;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_AC_BACK: return KeyCode::Escape;  // the phone's back key
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_INSERT: return KeyCode::Insert;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
    case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
    case SDL_SCANCODE_MINUS: return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::Equals;
    case SDL_SCANCODE_GRAVE: return KeyCode::BackQuote;
    case SDL_SCANCODE_COMMA: return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::Period;
    case SDL_SCANCODE_SLASH: return KeyCode::Slash;
    case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
    case SDL_SCANCODE_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
    case SDL_SCANCODE_KP_MINUS: return KeyCode::KeypadMinus;
    case SDL_SCANCODE_KP_PLUS: return KeyCode::KeypadPlus;
    default: return KeyCode::None;
  }
}

class WindowPlatform : public Platform {
 public:
  WindowPlatform(SDL_Window* w, SDL_GLContext c, WindowOptions o) : window_(w), context_(c), options_(std::move(o)) {}

  ~WindowPlatform() override {
    renderer_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Init() {
    renderer_ = std::make_unique<GLRenderer>();
    if (!renderer_->Init()) return false;
    TouchScreenKeyboard::isSupported = SDL_HasScreenKeyboardSupport() == SDL_TRUE;
    if (!TouchScreenKeyboard::isSupported) SDL_StartTextInput();
    UpdateSize();
    ApplyDisplaySettings();
    return true;
  }

  bool PollEvents() override {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateSize();
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          KeyCode k = MapScancode(e.key.keysym.scancode);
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
        default: break;
      }
    }
    if (Screen::fullScreen != appliedFullScreen_ || Application::vSyncCount != appliedVsync_ ||
        Cursor::locked != appliedLock_)
      ApplyDisplaySettings();
    if (TouchScreenKeyboard::isSupported && TouchScreenKeyboard::wanted != SDL_IsTextInputActive()) {
      if (TouchScreenKeyboard::wanted)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
    return open;
  }

  void RenderScene() override {
    renderer_->BeginFrame(Screen::width, Screen::height);
    for (const auto& pass : BuildFramePasses(Screen::width, Screen::height)) renderer_->DrawScene(*pass);
  }

  void EndGUI() override {
    BuildGuiMesh(GUI::commands(), mesh_);
    renderer_->DrawGui(mesh_);
  }

  void Present() override {
    if (options_.screenshotFrame > 0 && Time::frameCount + 1 == options_.screenshotFrame) {
      TexturePtr shot = renderer_->ReadPixels();
      if (WritePngFile(options_.screenshotFile, *shot))
        Log("Screenshot - frame {} saved to {}", options_.screenshotFrame, options_.screenshotFile);
      else
        Log("Screenshot - cannot write {}", options_.screenshotFile);
    }
    SDL_GL_SwapWindow(window_);
  }

  void ApplyDisplaySettings() override {
    if (Screen::fullScreen != appliedFullScreen_) {
      SDL_SetWindowFullscreen(window_, Screen::fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      appliedFullScreen_ = Screen::fullScreen;
      UpdateSize();
    }
    if (Application::vSyncCount != appliedVsync_) {
      SDL_GL_SetSwapInterval(Application::vSyncCount > 0 ? 1 : 0);
      appliedVsync_ = Application::vSyncCount;
      // The offscreen driver accepts a swap interval but never waits for a display.
      const char* driver = SDL_GetCurrentVideoDriver();
      pacedByPresent_ = SDL_GL_GetSwapInterval() != 0 && !(driver && std::string(driver) == "offscreen");
    }
    if (Cursor::locked != appliedLock_) {
      SDL_SetRelativeMouseMode(Cursor::locked ? SDL_TRUE : SDL_FALSE);
      appliedLock_ = Cursor::locked;
    }
  }

  bool Headless() const override { return false; }
  bool PacedByPresent() const override { return pacedByPresent_; }

 private:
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
  GuiMesh mesh_;
  glm::vec2 scale_{1.0f};
  bool appliedFullScreen_ = false;
  int appliedVsync_ = -1;
  bool pacedByPresent_ = false;
  bool appliedLock_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!driver || !*driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    Log("Window - no display; using the offscreen video driver");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log("Window - cannot start video: {}", SDL_GetError());
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  int aa = std::clamp(QualitySettings::antiAliasing, 0, 2);
  if (aa > 0) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 1 << aa);
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (Screen::fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
  if (!w) {
    Log("Window - cannot open a window: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) {
    Log("Window - no OpenGL ES 3.0 context: {}", SDL_GetError());
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  Log("Window - {} x {}, {} on {}", options.width, options.height,
      reinterpret_cast<const char*>(glGetString(GL_VERSION)), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  auto p = std::make_unique<WindowPlatform>(w, c, options);
  if (!p->Init()) return nullptr;
  return p;
}

}  // namespace engine
