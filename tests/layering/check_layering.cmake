# Checks the layers of the source tree by what its files include:
# - only src/ui/main includes the main window's header;
# - the display-free folders (core, capture, link, session, script, cli) include no
#   widget or GUI header of Qt and nothing under src/ui;
# - only src/capture and src/session include the splitter's header: every
#   other part takes datagrams from the session's announcements;
# - only src/capture, which fills it from those announcements, and the log
#   view, which shows it, include the datagram store's header.
# Run as: cmake -DSOURCE_DIR=<tree with src/> -DWIDGET_HEADER_DIRS=<dirs> -P check_layering.cmake
# Fails listing every offending include.

cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" WIDGET_HEADER_DIRS "${WIDGET_HEADER_DIRS}")
set(display_free core capture link session script cli)

set(widget_headers "")
foreach(dir IN LISTS WIDGET_HEADER_DIRS)
  file(GLOB names RELATIVE ${dir} ${dir}/Q*)
  list(APPEND widget_headers ${names})
endforeach()
if(widget_headers STREQUAL "")
  message(FATAL_ERROR "no widget headers found in: ${WIDGET_HEADER_DIRS}")
endif()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(file IN LISTS files)
  cmake_path(GET file PARENT_PATH folder)
  string(REGEX MATCH "^[^/]*" top "${folder}")
  file(STRINGS ${SOURCE_DIR}/src/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    cmake_path(GET header FILENAME name)
    if(name STREQUAL "mainwindow.h" AND NOT folder STREQUAL "ui/main")
      list(APPEND faults "${file}: includes the main window (${header})")
    endif()
    if(name STREQUAL "tarvelparser.h" AND NOT top MATCHES "^(capture|session)$")
      list(APPEND faults "${file}: reaches into the splitter (${header})")
    endif()
    if(name STREQUAL "datagramstore.h" AND NOT top STREQUAL "capture"
       AND NOT file STREQUAL "ui/main/terminallogview.h")
      list(APPEND faults "${file}: reaches into the datagram store (${header})")
    endif()
    if(top IN_LIST display_free)
      string(REGEX MATCH "^Qt(Widgets|Gui)/" qt_module "${header}")
      if(header MATCHES "^ui/" OR header MATCHES "^\\.\\./")
        list(APPEND faults "${file}: display-free code includes ${header}")
      elseif(qt_module OR header IN_LIST widget_headers)
        list(APPEND faults "${file}: display-free code includes the widget header ${header}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layering faults:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "Layering holds for ${count} files")
