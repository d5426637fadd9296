# Precompiled headers for the targets that compile many files against the same large
# third-party headers (nlohmann/json, SOCI, GoogleTest): each of those files otherwise spends
# most of its compile time parsing them again.
#
# korva_precompile_heavy_headers() runs once at the end of the top-level CMakeLists and looks
# at every target of the project, so areas and tests need no line of their own: a target with
# at least four C++ sources gets a header precompiled from what it links.
option(KORVA_PCH "Precompile the large third-party headers of targets with many sources" ON)

function(korva_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    korva_collect_targets("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(korva_precompile_heavy_headers)
  if(NOT KORVA_PCH OR KORVA_FUZZ)
    return()
  endif()
  korva_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 4)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    set(headers "")
    if(links MATCHES "(^|;)(nlohmann_json::nlohmann_json|korva_server_core|korva_server_http)(;|$)")
      list(APPEND headers <nlohmann/json.hpp>)
    endif()
    if(links MATCHES "(^|;)(soci_core|korva_server_core|korva_server_http)(;|$)")
      list(APPEND headers <soci/soci.h>)
    endif()
    if(links MATCHES "(^|;)GTest::(gtest|gtest_main|gmock)(;|$)")
      list(APPEND headers <gtest/gtest.h>)
    endif()
    if(headers)
      target_precompile_headers(${target} PRIVATE <string> <vector> <optional> ${headers})
      # GCC 12 reports its known false positives of these middle-end warnings inside the
      # standard library's string code when that code comes from a precompiled header (the
      # same sources compile clean without one); they say nothing about our code.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict
                                                 -Wno-stringop-overflow -Wno-stringop-overread)
      endif()
    endif()
  endforeach()
endfunction()
