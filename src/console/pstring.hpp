// String[n]: a length-prefixed string of at most N code page 862 characters.
// Assigning a longer text keeps its first N characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace dk {

template <int N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  uint8_t len = 0;
  std::array<char, N> s{};

  PString() = default;
  PString(std::string_view v) { Assign(v); }  // NOLINT: Pascal-style assignment
  PString& operator=(std::string_view v) {
    Assign(v);
    return *this;
  }
  void Assign(std::string_view v) {
    len = static_cast<uint8_t>(std::min<std::size_t>(v.size(), N));
    std::copy_n(v.data(), len, s.begin());
  }
  std::string_view View() const { return {s.data(), len}; }
  operator std::string_view() const { return View(); }  // NOLINT
  int Length() const { return len; }
  static constexpr int Capacity() { return N; }
  // 1-based character, as s[i] in the course's own terms.
  uint8_t At(int i) const { return static_cast<uint8_t>(s[i - 1]); }
  bool operator==(std::string_view v) const { return View() == v; }
};

}  // namespace dk
