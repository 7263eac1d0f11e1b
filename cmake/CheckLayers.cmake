# cmake -DSOURCE_DIR=<root> -P CheckLayers.cmake: fails when a unit includes a header of a layer it
# may not use. The link-time checks (kivo_layer_check) catch what a unit calls; this catches an
# include whose use is all inline.
cmake_minimum_required(VERSION 3.25)
#
# Each layer: its folder (files directly in it), then the header folders it may include.
set(layers
  "kivo/rtl|kivo/rtl"
  "kivo/rtl/controls|kivo/rtl,kivo/rtl/controls"
  "kivo/rtl/formfile|kivo/rtl,kivo/rtl/controls,kivo/rtl/formfile"
  "kivo/rtl/db|kivo/rtl,kivo/rtl/db"
  "kivo/rtl/dbcontrols|kivo/rtl,kivo/rtl/controls,kivo/rtl/db,kivo/rtl/dbcontrols"
  "kivo/rtl/sqlite|kivo/rtl,kivo/rtl/db,kivo/rtl/sqlite"
  "kivo/rtl/postgres|kivo/rtl,kivo/rtl/db,kivo/rtl/postgres"
  "kivo/core|kivo/rtl,kivo/rtl/controls,kivo/core"
  "kivo/db|kivo/rtl,kivo/rtl/controls,kivo/rtl/db,kivo/rtl/dbcontrols,kivo/core,kivo/db"
  "kivo/rtl/design|kivo/rtl,kivo/rtl/controls,kivo/rtl/design"
  "kivo/design|kivo/rtl,kivo/rtl/controls,kivo/rtl/db,kivo/rtl/dbcontrols,kivo/rtl/design,kivo/core,kivo/db,kivo/design"
  "kivo/formtexts|kivo/rtl,kivo/rtl/controls,kivo/rtl/formfile,kivo/core,kivo/formtexts"
  "kivo/uifile|kivo/rtl,kivo/uifile"
  "kivo/qt|kivo/rtl,kivo/rtl/controls,kivo/rtl/formfile,kivo/core,kivo/qt")
set(failures "")
foreach(layer ${layers})
  string(REPLACE "|" ";" parts "${layer}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 folder)
  list(SUBLIST parts 1 -1 allowed)
  file(GLOB units ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(unit ${units})
    file(STRINGS ${unit} includes REGEX "^#include \"kivo/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"(kivo/.*)/[^/]+\\.h\".*" "\\1" dir "${line}")
      if(NOT dir IN_LIST allowed)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${unit})
        string(APPEND failures "  ${rel}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Units that include a header of a layer above their own:\n${failures}")
endif()
message(STATUS "Every unit includes only the headers of its own layer and the layers below")
