# kivo_target_warnings(target): the project's warning flags for one of its own targets.
function(kivo_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KIVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kivo_library(name EXPORT_NAME x [OUTPUT_NAME file] SOURCES ... DEPENDS ...): one of the
# project's libraries, static or shared as BUILD_SHARED_LIBS says. Headers live beside the sources
# under kivo/<unit-dir>/ and are included as "kivo/<dir>/X.h". The file is lib<OUTPUT_NAME>, by
# default libkivo_<export name in lower case>; a shared library carries the project's version and
# its ABI version (SONAME lib<name>.so.<KIVO_ABI_VERSION>) and must resolve every symbol it uses
# from the libraries it links, which makes the linker check the layers too.
function(kivo_library name)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;HEADER_DIR;OUTPUT_NAME" "SOURCES;HEADERS;DEPENDS"
                        ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  string(TOLOWER ${ARG_EXPORT_NAME} output_name)
  set(output_name kivo_${output_name})
  if(ARG_OUTPUT_NAME)
    set(output_name ${ARG_OUTPUT_NAME})
  endif()
  add_library(KivoTarsel::${ARG_EXPORT_NAME} ALIAS ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${ARG_EXPORT_NAME}
                                           OUTPUT_NAME ${output_name}
                                           VERSION ${PROJECT_VERSION}
                                           SOVERSION ${KIVO_ABI_VERSION}
                                           POSITION_INDEPENDENT_CODE ON)
  if(BUILD_SHARED_LIBS AND NOT KIVO_SANITIZE AND NOT KIVO_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  kivo_target_warnings(${name})
  install(TARGETS ${name} EXPORT KivoTarselTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kivo/${ARG_HEADER_DIR})
endfunction()

# kivo_layer_check(library DEPENDS ...): links every unit of `library` into a program together with
# only the libraries its layer may use, so that a unit reaching into a layer above it (calling a
# function or naming a class defined there) fails the build, whether or not a test pulls that
# unit in.
# In a shared build the library's own link (with --no-undefined) makes the same check.
function(kivo_layer_check library)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  if(BUILD_SHARED_LIBS)
    return()
  endif()
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${library}_layer_check.cpp)
  file(WRITE ${main} "int main() { return 0; }\n")
  add_executable(${library}_layer_check ${main})
  target_link_libraries(${library}_layer_check PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>" ${ARG_DEPENDS})
endfunction()

# kivo_design_host(target): makes the executable `target` a host of design-time packages: it
# exports its symbols, and links whole every library that packages use without carrying them
# (KIVO_DESIGN_HOST_LIBRARIES), so that nothing a package needs is left out of the link. The
# archives are named once between --whole-archive and --no-whole-archive; their ordinary place
# among the libraries stays (it then adds nothing), so no member is linked twice.
function(kivo_design_host target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${target} PRIVATE ${KIVO_DESIGN_HOST_LIBRARIES})
  if(NOT BUILD_SHARED_LIBS)
    set(archives "")
    foreach(library ${KIVO_DESIGN_HOST_LIBRARIES})
      string(APPEND archives " $<TARGET_FILE:${library}>")
    endforeach()
    target_link_options(${target} PRIVATE
                        "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
  endif()
  add_dependencies(${target} kivo_design_packages)
endfunction()
