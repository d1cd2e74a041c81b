# cmake -P script: checks what a desktop learns about the viewer from its
# package. The desktop entry and the AppStream data pass their validators;
# the MIME types file builds into a MIME database beside shared-mime-info's
# own types; every file name the viewer reads resolves, in that database, to
# a type that the desktop entry offers the viewer for; every type the entry
# and the AppStream data name exists; both name the same types; and the
# AppStream data's latest release is the project's version.
# Given with -D: DESKTOP_FILE, METAINFO_FILE, MIME_FILE, SYSTEM_MIME_FILE,
# DESKTOP_FILE_VALIDATE, APPSTREAMCLI, UPDATE_MIME_DATABASE, VERSION, WORK_DIR.

cmake_minimum_required(VERSION 3.25)

foreach(var DESKTOP_FILE METAINFO_FILE MIME_FILE SYSTEM_MIME_FILE DESKTOP_FILE_VALIDATE APPSTREAMCLI
            UPDATE_MIME_DATABASE VERSION WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")

# A name of each kind of file the viewer opens, for which a desktop may
# start it.
set(graph_files
  lesmis.graphml yed.graphmlz networkx.graphml.gz gephi.gexf karate.gml graphviz.gv graphviz.dot
  pajek.net pajek.paj edges.csv edges.tsv node-link.json cytoscape.cyjs)

# The validators: exit code 0 and nothing to say.
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${DESKTOP_FILE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  string(APPEND failures "desktop-file-validate ${DESKTOP_FILE} (${result}):\n${out}${err}\n")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --no-color ${METAINFO_FILE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  string(APPEND failures "appstreamcli validate ${METAINFO_FILE} (${result}):\n${out}${err}\n")
endif()

# The types the desktop entry offers the viewer for.
file(READ ${DESKTOP_FILE} desktop_entry)
string(REGEX MATCH "\nMimeType=([^\n]*)" mime_line "${desktop_entry}")
string(REGEX REPLACE ";$" "" desktop_types "${CMAKE_MATCH_1}")
if(NOT desktop_types)
  string(APPEND failures "${DESKTOP_FILE} has no MimeType line\n")
endif()

# The AppStream data's types and latest release.
file(READ ${METAINFO_FILE} metainfo)
string(REGEX MATCHALL "<mediatype>[^<]*</mediatype>" mediatypes "${metainfo}")
list(TRANSFORM mediatypes REPLACE "</?mediatype>" "")
set(desktop_sorted ${desktop_types})
list(SORT desktop_sorted)
list(SORT mediatypes)
if(NOT "${mediatypes}" STREQUAL "${desktop_sorted}")
  string(APPEND failures "the AppStream data provides the types '${mediatypes}', "
                         "the desktop entry '${desktop_sorted}'\n")
endif()
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  string(APPEND failures "the AppStream data's latest release is '${CMAKE_MATCH_1}', not ${VERSION}\n")
endif()

# A MIME database of shared-mime-info's types and ours, as a desktop has it.
file(MAKE_DIRECTORY ${WORK_DIR}/mime/packages)
file(COPY ${SYSTEM_MIME_FILE} ${MIME_FILE} DESTINATION ${WORK_DIR}/mime/packages)
# On the data path, so that it has nothing to say about a folder that
# applications would not search.
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR} XDG_DATA_DIRS=${WORK_DIR}
                        ${UPDATE_MIME_DATABASE} ${WORK_DIR}/mime
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "${failures}update-mime-database with ${MIME_FILE} (${result}):\n${out}${err}")
endif()

file(STRINGS ${WORK_DIR}/mime/types known_types)
file(STRINGS ${WORK_DIR}/mime/aliases aliases)
list(TRANSFORM aliases REPLACE " .*" "")
list(APPEND known_types ${aliases})
foreach(type IN LISTS desktop_types)
  if(NOT type IN_LIST known_types)
    string(APPEND failures "the desktop entry offers the viewer for ${type}, which no MIME package defines\n")
  endif()
endforeach()

# globs2: "weight:type:pattern", heaviest first. A name takes the type of its
# heaviest matching pattern, of the longest among equals; types that tie
# are all kept, as content decides between them.
file(STRINGS ${WORK_DIR}/mime/globs2 globs REGEX "^[0-9]+:[^:]+:\\*\\.[^*?[]+$")
foreach(name IN LISTS graph_files)
  set(best_weight -1)
  set(best_length -1)
  set(types "")
  foreach(glob IN LISTS globs)
    string(REGEX MATCH "^([0-9]+):([^:]+):\\*(\\..+)$" parts "${glob}")
    set(weight ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    set(suffix ${CMAKE_MATCH_3})
    string(LENGTH "${suffix}" length)
    string(LENGTH "${name}" name_length)
    if(length GREATER_EQUAL name_length)
      continue()
    endif()
    math(EXPR start "${name_length} - ${length}")
    string(SUBSTRING "${name}" ${start} -1 end)
    if(NOT end STREQUAL suffix)
      continue()
    endif()
    if(weight GREATER best_weight OR (weight EQUAL best_weight AND length GREATER best_length))
      set(best_weight ${weight})
      set(best_length ${length})
      set(types ${type})
    elseif(weight EQUAL best_weight AND length EQUAL best_length)
      list(APPEND types ${type})
    endif()
  endforeach()
  set(offered "")
  foreach(type IN LISTS types)
    if(type IN_LIST desktop_types)
      set(offered ${type})
    endif()
  endforeach()
  if(NOT offered)
    string(APPEND failures "${name} is of the type '${types}', which the desktop entry does not offer the viewer for\n")
  else()
    message(STATUS "${name}: ${offered}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
