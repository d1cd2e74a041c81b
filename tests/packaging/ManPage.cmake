# cmake -P script: the manual page renders without a warning from man and
# groff (what lintian reports as manpage-has-errors-from-man), and with the
# viewer's options in it.
# Given with -D: MAN, MANPAGE.

cmake_minimum_required(VERSION 3.25)

foreach(var MAN MANPAGE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
          ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${MANPAGE}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man ${MANPAGE} (${result}):\n${warnings}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 ${MAN} -E UTF-8 -l ${MANPAGE}
  RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE err)
foreach(text "SYNOPSIS" "OPTIONS" "--export" "EXAMPLES" "FILES")
  string(FIND "${page}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page ${MANPAGE} lacks '${text}':\n${page}${err}")
  endif()
endforeach()
