// Message formatting in the style of the system's own messages ("Cannot open file %s").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace kestrin {

namespace detail {
inline void AppendArg(std::string& out, std::string_view text) { out += text; }
inline void AppendArg(std::string& out, const char* text) { out += text; }
inline void AppendArg(std::string& out, const std::string& text) { out += text; }
template <class Int>
  requires std::is_integral_v<Int>
void AppendArg(std::string& out, Int value) {
  out += std::to_string(value);
}
inline void FormatInto(std::string& out, std::string_view pattern) { out += pattern; }
template <class First, class... Rest>
void FormatInto(std::string& out, std::string_view pattern, const First& first, const Rest&... rest) {
  // Each %s or %d takes the next argument; "%%" is a literal percent sign.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    const char kind = pattern[i + 1];
    if (kind == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (kind == 's' || kind == 'd') {
      AppendArg(out, first);
      FormatInto(out, pattern.substr(i + 2), rest...);
      return;
    }
    out += pattern[i];
  }
}
}  // namespace detail

// Replaces each %s or %d in pattern, in order, with the next argument.
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  detail::FormatInto(out, pattern, args...);
  return out;
}

}  // namespace kestrin
