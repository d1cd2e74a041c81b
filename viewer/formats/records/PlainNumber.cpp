#include "PlainNumber.h"

#include <charconv>
#include <cmath>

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

} // namespace

bool plainInteger(std::string_view text, long long* value) {
  if (!plainStart(text) || text.front() == '.')
    return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

bool plainDouble(std::string_view text, double* value) {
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
