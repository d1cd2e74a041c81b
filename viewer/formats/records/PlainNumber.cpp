#include "PlainNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Whether the eight bytes at p are all digits; their value, read as a
// number of eight digits, then in *value. Eight digits at once, with no
// branch per digit, as fraction parts mostly are that long or longer.
bool eightDigits(const char* p, std::uint64_t* value) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  if ((((v & 0xF0F0F0F0F0F0F0F0ULL) | (((v + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4))) !=
      0x3333333333333333ULL)
    return false;
  // The first byte is the highest digit: pairs, then fours, then the eight.
  v -= 0x3030303030303030ULL;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  *value = v;
  return true;
}

// The value of a real written with at most 15 digits, digits on both
// sides of its point and no exponent ("0.56890352", "-883.31"), as files
// mostly write them: its digits as an integer and the power of ten of its
// fraction are both exact in a double, so their quotient, rounded once, is
// the double nearest the text, as the full parse gives.
bool shortDecimal(std::string_view text, double* value) {
  static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const std::size_t size = text.size();
  const bool negative = size > 0 && text[0] == '-';
  std::size_t i = negative ? 1 : 0;
  std::uint64_t digits = 0;
  for (; i < size && isDigit(text[i]); ++i)
    digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
  const std::size_t whole = i - (negative ? 1 : 0);
  if (whole == 0 || whole > 15 || i == size || text[i] != '.')
    return false;
  const std::size_t point = ++i;
  // More than 15 digits in all fail below; the digits, wrapped round
  // then, are not used.
  std::uint64_t eight = 0;
  while (size - i >= 8 && eightDigits(text.data() + i, &eight)) {
    digits = digits * 100000000 + eight;
    i += 8;
  }
  for (; i < size && isDigit(text[i]); ++i)
    digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
  const std::size_t fraction = i - point;
  if (i != size || fraction == 0 || whole + fraction > 15)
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
