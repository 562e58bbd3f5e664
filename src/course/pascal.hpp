// The course's two Pascal idioms: Inc/Dec of a 16-bit variable, and the counted
// loop, which leaves its counter at the last value (the course relies on it: a
// procedure that loops leaves its shared counter changed).
#pragma once

#include <type_traits>

namespace dk {

// Inc(v) / Inc(v, n): v := v + n, in v's own type (16-bit wrap-around as in the course).
template <typename T>
constexpr void Inc(T& v, int n = 1) {
  v = static_cast<T>(v + n);
}
template <typename T>
constexpr void Dec(T& v, int n = 1) {
  v = static_cast<T>(v - n);
}

// ForTo(v, from, to, body): "for v := from to to do body". Runs body for v = from,
// from + 1, ..., to and leaves v at `to`; runs nothing when from > to. A body that
// returns bool stops the loop with false, leaving v where it stopped; ForTo returns
// false then, true when the loop ran to its end.
template <typename T, typename Body>
bool ForTo(T& v, int from, int to, Body body) {
  if (from > to) return true;
  for (v = static_cast<T>(from);; Inc(v)) {
    if constexpr (std::is_same_v<decltype(body()), bool>) {
      if (!body()) return false;
    } else {
      body();
    }
    if (v == to) return true;
  }
}

}  // namespace dk
