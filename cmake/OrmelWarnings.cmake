# ormel_set_warnings(<target>): the warning level every target of the project builds with.
function(ormel_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
endfunction()
