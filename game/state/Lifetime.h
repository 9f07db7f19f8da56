// One object per lifetime: Begin creates it (destroying the one before, if any), End destroys
// it, Current is it or null. What the object owns ends with it, so no reset list is written.
#pragma once
#include <memory>

template <class T>
class Lifetime {
 public:
  /// The current object, or null outside the lifetime.
  static T* Current() { return current_.get(); }
  /// A new lifetime, replacing the one before.
  static T& Begin() {
    current_.reset();
    current_ = std::make_unique<T>();
    return *current_;
  }
  /// Ends the lifetime: the object and everything it holds are destroyed.
  static void End() { current_.reset(); }
  /// How many objects of T exist (at most one; none outside the lifetime).
  static int Alive() { return alive_; }

  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

 protected:
  Lifetime() { ++alive_; }
  ~Lifetime() { --alive_; }

 private:
  static inline std::unique_ptr<T> current_;
  static inline int alive_ = 0;
};
