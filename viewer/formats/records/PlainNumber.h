#pragma once

#include <string_view>

namespace omx::viewer {

// Numbers written the plain way, as nearly every graph file writes them:
// an optional '-', digits with an optional '.', an optional exponent; the
// whole text, no blanks, no '+', no hex, no inf or nan. Parsed once with
// std::from_chars, which takes no locale and allocates nothing. False for
// any other text, and for a double that is subnormal or out of range:
// those go to the reader's own slower, more lenient parse, so that what a
// reader accepts does not change.
bool plainInteger(std::string_view text, long long* value);
bool plainDouble(std::string_view text, double* value);

} // namespace omx::viewer
