// What the web build's standard library (emscripten's libc++ 13) lacks of C++20 and the code
// uses: <coroutine> (it has only the Coroutines TS's <experimental/coroutine>, which clang 14
// accepts), std::bit_cast, std::make_unique_for_overwrite and std::from_chars for floating point. Force-included into every
// translation unit of the web build (cmake/web/Dependencies.cmake); the desktop never sees it.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <experimental/coroutine>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

using experimental::coroutine_handle;
using experimental::coroutine_traits;
using experimental::noop_coroutine;
using experimental::noop_coroutine_handle;
using experimental::suspend_always;
using experimental::suspend_never;

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}

namespace web_compat {
// from_chars's rules on top of strtod: no leading space or '+', no hexadecimal prefix (only its
// "0" is read), the C locale (the only one in the browser); out of range is an error that leaves
// VALUE as it was.
template <class T, T (*Parse)(const char*, char**)>
from_chars_result FromChars(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last || !(*p == '.' || (*p >= '0' && *p <= '9') || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
    return {first, errc::invalid_argument};
  size_t n = static_cast<size_t>(last - first);
  if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) n = static_cast<size_t>(p + 1 - first);
  const string text(first, n);
  char* end = nullptr;
  errno = 0;
  T v = Parse(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = v;
  return {stop, errc{}};
}
}  // namespace web_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return web_compat::FromChars<float, strtof>(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return web_compat::FromChars<double, strtod>(first, last, value);
}

}  // namespace std
#endif
