/*
 * Parses a control string once into literal text plus run ends, so that appending walks the runs
 * and sizing only adds digit counts to the text length. Other forms call the stored function for
 * both, so sizing them costs a full expansion.
 */
#include "terminal/param_string.hpp"

#include <charconv>
#include <utility>

namespace dk::term {

namespace {

// The length of v in decimal, as std::to_chars writes it.
std::size_t Digits(int v) {
  std::size_t n = v < 0 ? 2 : 1;
  // Negated as unsigned because negating INT_MIN as an int would overflow.
  auto u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  while (u >= 10) {
    u /= 10;
    ++n;
  }
  return n;
}

}  // namespace

std::optional<ParamString> ParamString::Plain(std::string_view cap) {
  ParamString p;
  p.plain_ = true;
  auto close_run = [&p](uint8_t param) {
    // Run ends are stored in a uint8_t, so text past 255 bytes is refused here rather than
    // wrapped.
    if (p.runs_ == kMaxRuns || p.text_.size() > UINT8_MAX) return false;
    p.run_[p.runs_++] = Run{static_cast<uint8_t>(p.text_.size()), param};
    return true;
  };
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] != '%') {
      p.text_ += cap[i];
      continue;
    }
    std::string_view rest = cap.substr(i + 1);
    if (rest.starts_with("%")) {
      p.text_ += '%';
      i += 1;
    } else if (rest.starts_with("i")) {
      p.increment_ = true;
      i += 1;
    } else if (rest.starts_with("p1%d") || rest.starts_with("p2%d")) {
      if (!close_run(static_cast<uint8_t>(rest[1] - '0'))) return std::nullopt;
      // With the loop's own step this passes all five characters of %p1%d.
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  // The closing run takes a slot too, leaving room for three parameters.
  if (!close_run(0)) return std::nullopt;
  return p;
}

ParamString ParamString::Of(General expand) {
  ParamString p;
  p.general_ = std::move(expand);
  return p;
}

void ParamString::Append(std::string& out, int a, int b) const {
  if (!plain_) {
    if (general_) out += general_(a, b);
    return;
  }
  std::size_t start = 0;
  for (std::size_t k = 0; k < runs_; ++k) {
    const Run& r = run_[k];
    out.append(text_, start, r.end - start);
    start = r.end;
    if (r.param != 0) {
      char digits[16];
      int v = (r.param == 1 ? a : b) + (increment_ ? 1 : 0);
      auto res = std::to_chars(digits, digits + sizeof digits, v);
      out.append(digits, res.ptr);
    }
  }
}

std::size_t ParamString::Size(int a, int b) const {
  if (!plain_) return general_ ? general_(a, b).size() : 0;
  // For Esc [ %i%p1%d;%p2%d H the text is 4 bytes; a=4, b=9 add 1 and 2 digits (5 and 10), giving
  // 7.
  std::size_t n = text_.size();
  for (std::size_t k = 0; k < runs_; ++k) {
    const Run& r = run_[k];
    if (r.param != 0) n += Digits((r.param == 1 ? a : b) + (increment_ ? 1 : 0));
  }
  return n;
}

}  // namespace dk::term
