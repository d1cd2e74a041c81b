# cmake -P script: ORMEL_BUILD_DIR, EXAMPLE_SOURCE_DIR, WORK_DIR, GENERATOR,
# CXX_COMPILER and BUILD_TYPE are given with -D.

foreach(var ORMEL_BUILD_DIR EXAMPLE_SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT BUILD_TYPE)
  set(BUILD_TYPE RelWithDebInfo)
endif()

set(prefix ${WORK_DIR}/prefix)
set(example_build ${WORK_DIR}/example-build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ECHO STDOUT RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result})")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${ORMEL_BUILD_DIR} --prefix ${prefix})

# What an outside project relies on, where it expects it.
foreach(file
    include/ormel/Graph.h
    include/ormel/GlGraphInputData.h
    include/ormel/NodeLinkDiagramComponent.h
    include/ormel/PluginLister.h
    lib/cmake/Ormel/OrmelConfig.cmake
    lib/cmake/Ormel/OrmelTargets.cmake
    bin/ormel-viewer
    share/ormel/textures/node_wheel_h8.png
    share/ormel/textures/edge_dashes_blue_h8.png)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()
foreach(library ormel-core ormel-ogl ormel-gui)
  if(NOT EXISTS ${prefix}/lib/lib${library}.so)
    message(FATAL_ERROR "the install lacks lib/lib${library}.so")
  endif()
endforeach()

# The programs run as the README gives them, where there is no display.
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)

# The installed viewer finds the installed libraries by itself.
run(${no_display} ${prefix}/bin/ormel-viewer --size 320x240 --screenshot ${WORK_DIR}/installed-viewer.png)
# And the installed texture folder, by the names of its sheets.
run(${no_display} ${prefix}/bin/ormel-viewer --size 320x240 --node-texture node_pulse_red_h10
    --edge-texture edge_arrows_green_v8 --screenshot ${WORK_DIR}/installed-textures.png)

run(${CMAKE_COMMAND} -S ${EXAMPLE_SOURCE_DIR} -B ${example_build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${example_build})
run(${no_display} ${example_build}/check-plugin ${example_build}/libfitondoubleclickinteractor.so)

# The example beside the installed animator, its build folder's other files
# passed over without a word.
execute_process(
  COMMAND ${no_display} ${prefix}/bin/ormel-viewer --plugins-also ${example_build} --size 320x240
          --screenshot ${WORK_DIR}/viewer-with-example.png
  COMMAND_ECHO STDOUT RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT result EQUAL 0
   OR NOT out MATCHES "Loaded 1 plug-in library from [^\n]*/lib/ormel/plugins\n"
   OR NOT out MATCHES "Loaded 1 plug-in library from ${example_build}\n"
   OR NOT err STREQUAL "")
  message(FATAL_ERROR "the viewer did not load the example beside the animator quietly (${result})")
endif()
