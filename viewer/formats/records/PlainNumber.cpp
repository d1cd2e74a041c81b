#include "PlainNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace omx::viewer {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text starts as a plain number does: a digit, or '-' or '.'
// before one (from_chars would take "inf" and "nan" too).
bool plainStart(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-')
    ++i;
  if (i < text.size() && text[i] == '.')
    ++i;
  return i < text.size() && isDigit(text[i]);
}

// The value of a real written with at most 15 digits, digits on both
// sides of its point and no exponent ("0.56890352", "-883.31"), as files
// mostly write them: its digits as an integer and the power of ten of its
// fraction are both exact in a double, so their quotient, rounded once, is
// the double nearest the text, as the full parse gives.
bool shortDecimal(std::string_view text, double* value) {
  static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t digits = 0;
  int count = 0, fraction = -1;
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      if (++count > 15)
        return false;
      if (fraction >= 0)
        ++fraction;
    } else if (c == '.' && fraction < 0 && count > 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (fraction <= 0)
    return false;
  const double v = static_cast<double>(digits) / powers[fraction];
  *value = negative ? -v : v;
  return true;
}

} // namespace

bool plainInteger(std::string_view text, long long* value) {
  if (!plainStart(text) || text.front() == '.')
    return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

bool plainDouble(std::string_view text, double* value) {
  if (shortDecimal(text, value))
    return true;
  if (!plainStart(text))
    return false;
  const char* end = text.data() + text.size();
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
  if (ec != std::errc() || ptr != end)
    return false;
  const int kind = std::fpclassify(v);
  if (kind != FP_NORMAL && kind != FP_ZERO)
    return false;
  *value = v;
  return true;
}

} // namespace omx::viewer
