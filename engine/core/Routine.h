// Routines that span frames: C++20 coroutines resumed by the frame loop.
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace engine {

/// A coroutine run by Routines. Write `co_await NextFrame{};` to continue in the next frame and
/// `co_await WaitUntil{pred};` to continue in the first frame in which pred() is true.
class Routine {
 public:
  struct promise_type {
    std::function<bool()> ready;  // empty: resume at the next tick
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

/// Continue in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().ready = nullptr; }
  void await_resume() const noexcept {}
};

/// Continue in the first frame (from the next one on) in which the predicate holds.
struct WaitUntil {
  std::function<bool()> pred;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().ready = std::move(pred); }
  void await_resume() const noexcept {}
};

/// Continue at once when the predicate already holds, else as WaitUntil (a wait with nothing to
/// wait for costs no frame).
struct WaitUntilReady {
  std::function<bool()> pred;
  bool await_ready() const { return pred(); }
  void await_suspend(Routine::Handle h) noexcept { h.promise().ready = std::move(pred); }
  void await_resume() const noexcept {}
};

/// The scheduler of routines. A routine runs at once up to its first co_await, then is resumed
/// once per frame (Tick), from the frame after the one it started in, while its wait condition
/// holds, until it ends.
class Routines {
 public:
  /// Starts a routine owned by OWNER (any pointer, may be null); StopAll(owner) ends it early.
  static void Start(Routine routine, const void* owner = nullptr);
  /// Resumes every routine whose wait is over; routines started during the tick wait for the next.
  static void Tick();
  /// Destroys the routines of OWNER without resuming them.
  static void StopAll(const void* owner);
  /// Destroys every routine (tests, shutdown).
  static void Clear();
  static size_t Count();
};

}  // namespace engine
