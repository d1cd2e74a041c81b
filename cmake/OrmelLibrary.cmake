# ormel_add_framework_library(<target> EXPORT_NAME <name> SOURCES <files...>
#                             [PUBLIC_LINK <targets...>] [PRIVATE_LINK <targets...>])
# One shared library of the framework layer: Ormel::<name>, file
# libormel-<name in lower case>.so, public headers in include/ormel/ of the
# calling folder, installed and exported with the package. Symbols are hidden
# unless marked with the library's export macro, ORMEL_<NAME>_EXPORT from the
# generated <ormel/<Name>Export.h> (<Name>: the name with only its first
# letter in upper case, as in CoreExport.h, OglExport.h, GuiExport.h).
include(GenerateExportHeader)

function(ormel_add_framework_library target)
  cmake_parse_arguments(ARG "" "EXPORT_NAME" "SOURCES;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/ormel/*.h)
  add_library(${target} SHARED ${ARG_SOURCES} ${headers})
  add_library(Ormel::${ARG_EXPORT_NAME} ALIAS ${target})
  string(TOLOWER ${ARG_EXPORT_NAME} lowerName)
  string(TOUPPER ${ARG_EXPORT_NAME} upperName)
  string(SUBSTRING ${upperName} 0 1 initial)
  string(SUBSTRING ${lowerName} 1 -1 rest)
  set(exportHeader ${CMAKE_CURRENT_BINARY_DIR}/include/ormel/${initial}${rest}Export.h)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ormel-${lowerName}
    EXPORT_NAME ${ARG_EXPORT_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  generate_export_header(${target}
    BASE_NAME ORMEL_${upperName}
    EXPORT_MACRO_NAME ORMEL_${upperName}_EXPORT
    EXPORT_FILE_NAME ${exportHeader})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  ormel_set_warnings(${target})

  install(TARGETS ${target} EXPORT OrmelTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${headers} ${exportHeader} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ormel)
endfunction()
