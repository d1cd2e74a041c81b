# ormel_add_framework_library(<target> EXPORT_NAME <name> SOURCES <files...>
#                             [INTERNAL_HEADERS <files...>]
#                             [PUBLIC_LINK <targets...>] [PRIVATE_LINK <targets...>])
# One shared library of the framework layer: Ormel::<name>, file
# libormel-<name in lower case>.so, public headers in include/ormel/ of the
# calling folder, installed and exported with the package. Symbols are hidden
# unless marked with the library's export macro, ORMEL_<NAME>_EXPORT from the
# generated <ormel/<Name>Export.h> (<Name>: the name with only its first
# letter in upper case, as in CoreExport.h, OglExport.h, GuiExport.h), and
# the linker's version script cmake/OrmelExports.map lets out only names of
# namespace omx. INTERNAL_HEADERS are headers of include/ormel/ that the
# library's sources share but that are not installed: their classes are not
# exported.
#
# The sources are compiled once, into the object library <target>_objects,
# and the shared library is linked from those objects. A test of an internal
# helper links Ormel::<name>Internals (the same objects, a copy of the whole
# library in the test program) instead of Ormel::<name>, so that the helper
# need not be exported for it.
include(GenerateExportHeader)
set(ORMEL_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/OrmelExports.map)

function(ormel_add_framework_library target)
  cmake_parse_arguments(ARG "" "EXPORT_NAME" "SOURCES;INTERNAL_HEADERS;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/ormel/*.h)
  list(TRANSFORM ARG_INTERNAL_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(publicHeaders ${headers})
  if(ARG_INTERNAL_HEADERS)
    list(REMOVE_ITEM publicHeaders ${ARG_INTERNAL_HEADERS})
  endif()
  set(objects ${target}_objects)
  add_library(${objects} OBJECT ${ARG_SOURCES} ${headers})
  add_library(${target} SHARED $<TARGET_OBJECTS:${objects}>)
  add_library(Ormel::${ARG_EXPORT_NAME} ALIAS ${target})
  add_library(Ormel::${ARG_EXPORT_NAME}Internals ALIAS ${objects})
  string(TOLOWER ${ARG_EXPORT_NAME} lowerName)
  string(TOUPPER ${ARG_EXPORT_NAME} upperName)
  string(SUBSTRING ${upperName} 0 1 initial)
  string(SUBSTRING ${lowerName} 1 -1 rest)
  set(exportHeader ${CMAKE_CURRENT_BINARY_DIR}/include/ormel/${initial}${rest}Export.h)
  set_target_properties(${objects} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ormel-${lowerName}
    EXPORT_NAME ${ARG_EXPORT_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    LINK_DEPENDS ${ORMEL_EXPORTS_MAP}
    # moc and rcc ran for the objects.
    AUTOMOC OFF
    AUTOUIC OFF
    AUTORCC OFF)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${ORMEL_EXPORTS_MAP}")
  # The objects are compiled for the shared library: the export header's
  # macros say "exporting", as they would in a SHARED target of their own.
  generate_export_header(${target}
    BASE_NAME ORMEL_${upperName}
    EXPORT_MACRO_NAME ORMEL_${upperName}_EXPORT
    EXPORT_FILE_NAME ${exportHeader})
  target_compile_definitions(${objects} PRIVATE ${target}_EXPORTS)
  foreach(t ${objects} ${target})
    target_include_directories(${t} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${t} PUBLIC cxx_std_17)
    target_link_libraries(${t} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  endforeach()
  # A program linking the objects links what the library links privately too.
  target_link_libraries(${objects} INTERFACE $<LINK_ONLY:${ARG_PRIVATE_LINK}>)
  ormel_set_warnings(${objects})

  # The library goes with what runs (the viewer's component), its
  # unversioned link libormel-<name>.so, which only linking needs, with the
  # headers.
  install(TARGETS ${target} EXPORT OrmelTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      COMPONENT ${ORMEL_RUNTIME_COMPONENT} NAMELINK_COMPONENT ${ORMEL_DEV_COMPONENT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${ORMEL_DEV_COMPONENT}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ORMEL_RUNTIME_COMPONENT})
  install(FILES ${publicHeaders} ${exportHeader} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ormel
    COMPONENT ${ORMEL_DEV_COMPONENT})
endfunction()
