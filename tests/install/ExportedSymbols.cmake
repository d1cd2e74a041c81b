# cmake -P script: checks that each framework library exports its omx:: API
# and nothing else: every defined dynamic symbol is a function, datum, vtable,
# typeinfo or thunk of namespace omx; no symbol of a class internal to the
# library is among them; and the names a plug-in or host needs are there.
# Given with -D: READELF, CXXFILT, WORK_DIR, and the library files
# CORE_LIBRARY, OGL_LIBRARY and GUI_LIBRARY.

cmake_minimum_required(VERSION 3.25)

foreach(var READELF CXXFILT WORK_DIR CORE_LIBRARY OGL_LIBRARY GUI_LIBRARY)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})

# Classes of the libraries that their own sources share but nobody else uses.
set(internal_classes "omx::BandedRenderer" "omx::GlGraphRenderer")
set(allowed_prefix "^(omx::|vtable for omx::|VTT for omx::|typeinfo for omx::|typeinfo name for omx::|non-virtual thunk to omx::|virtual thunk to omx::)")

# A few names per library that plug-ins and hosts link against.
set(CORE_REQUIRED
  "omx::newGraph()"
  "omx::PluginLister::registerPlugin(omx::FactoryInterface*)"
  "typeinfo for omx::Plugin"
  "vtable for omx::DoubleProperty")
set(OGL_REQUIRED
  "omx::GlGraphInputData::GlGraphInputData(omx::Graph*)"
  "omx::GlScene::setGraph(omx::Graph*)"
  "omx::TextureFile::TextureFile(QString const&, QString const&)")
set(GUI_REQUIRED
  "omx::GLInteractorComponent::compute(omx::GlMainWidget*)"
  "omx::NodeLinkDiagramComponent::staticMetaObject"
  "vtable for omx::GlMainWidget")

set(failures "")
foreach(part CORE OGL GUI)
  set(library ${${part}_LIBRARY})
  set(fields ${${part}_REQUIRED})
  get_filename_component(name ${library} NAME)
  execute_process(COMMAND ${READELF} --dyn-syms -W ${library}
    OUTPUT_VARIABLE table RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${library}: ${error}")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  set(mangled "")
  foreach(line IN LISTS lines)
    # Defined symbols only: the section index is a number (or ABS), not UND.
    if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z_]+ +[A-Z_]+ +[A-Z_]+ +([0-9]+|ABS) +([^ @]+)")
      string(APPEND mangled "${CMAKE_MATCH_2}\n")
    endif()
  endforeach()
  file(WRITE ${WORK_DIR}/${name}.mangled "${mangled}")
  execute_process(COMMAND ${CXXFILT} INPUT_FILE ${WORK_DIR}/${name}.mangled
    OUTPUT_VARIABLE demangled RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CXXFILT} failed on the symbols of ${library}")
  endif()
  string(REPLACE "\n" ";" symbols "${demangled}")
  list(REMOVE_ITEM symbols "")
  list(LENGTH symbols count)
  message(STATUS "${name}: ${count} exported symbols")

  foreach(symbol IN LISTS symbols)
    if(NOT symbol MATCHES "${allowed_prefix}")
      string(APPEND failures "${name} exports ${symbol}, which is not of namespace omx\n")
    endif()
    foreach(class IN LISTS internal_classes)
      string(FIND "${symbol}" "${class}::" at)
      string(FIND "${symbol}" "for ${class}" at2)
      if(at GREATER_EQUAL 0 OR at2 GREATER_EQUAL 0)
        string(APPEND failures "${name} exports ${symbol}, of the internal class ${class}\n")
      endif()
    endforeach()
  endforeach()
  foreach(required IN LISTS fields)
    if(NOT required IN_LIST symbols)
      string(APPEND failures "${name} does not export ${required}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
