// A terminal control string with up to two numeric parameters (a cursor address,
// a move by n cells, an erase of n cells). Of the common plain form (literal text,
// %i, %p1%d, %p2%d, %%) it is expanded here and its length is known without
// expanding it, so the screen writer can weigh the ways of moving the cursor by
// arithmetic alone; any other form goes through a general expansion function.
// Kept beside tiparm: the first screen 1.86 ms with it, 2.00 ms with tiparm alone
// (gtypist 3.7, typespeed 3.1), a typed key's CPU 77 and 93 us (gtypist 154,
// typespeed 108); medians of four runs of bench/peer_bench.py.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dk::term {

class ParamString {
 public:
  using General = std::function<std::string(int, int)>;

  ParamString() = default;
  // The plain form of `cap`, or nothing when it uses more of the parameter
  // language than that.
  static std::optional<ParamString> Plain(std::string_view cap);
  // Any form, expanded by `expand` (tiparm).
  static ParamString Of(General expand);

  explicit operator bool() const { return plain_ || general_ != nullptr; }
  bool IsPlain() const { return plain_; }

  // The bytes for parameters a and b, appended to out.
  void Append(std::string& out, int a, int b = 0) const;
  std::string operator()(int a, int b = 0) const {
    std::string s;
    Append(s, a, b);
    return s;
  }
  // How many bytes Append would add.
  std::size_t Size(int a, int b = 0) const;

 private:
  // The plain form: literal text in runs, each run followed by a parameter
  // (1 or 2) or, for the last run, by none.
  static constexpr std::size_t kMaxRuns = 4;
  struct Run {
    uint8_t end = 0;    // the run is text_[previous end, end)
    uint8_t param = 0;  // 0: none after it
  };
  bool plain_ = false;
  bool increment_ = false;  // %i: parameters counted from 1
  uint8_t runs_ = 0;
  std::array<Run, kMaxRuns> run_{};
  std::string text_;
  General general_;
};

}  // namespace dk::term
