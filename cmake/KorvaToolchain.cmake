# Build settings that change how fast the project compiles and links, not what it does.
#
# KORVA_DEBUG_INFO: "full" (-g, the default: for debugging and release symbols) or "lines"
# (-g1: file, line and function names for backtraces and sanitizer reports). The test run uses
# "lines": full debug info of the template-heavy sources triples their compile time and
# makes every test binary several times larger to link.
set(KORVA_DEBUG_INFO "full" CACHE STRING "Debug information in optimised builds: full or lines")
set_property(CACHE KORVA_DEBUG_INFO PROPERTY STRINGS full lines)
if(KORVA_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
                         "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
elseif(NOT KORVA_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "KORVA_DEBUG_INFO must be full or lines, not '${KORVA_DEBUG_INFO}'")
endif()

# KORVA_LINKER: the gold linker (part of binutils, so present wherever GCC is) links the large
# test binaries about three times faster than the default one. "default" keeps the compiler's.
# The sanitizer build of the fuzz targets keeps the default linker, which the sanitizer
# runtimes are made for.
set(KORVA_LINKER "gold" CACHE STRING "Linker: gold or default")
set_property(CACHE KORVA_LINKER PROPERTY STRINGS gold default)
if(NOT KORVA_LINKER MATCHES "^(gold|default)$")
  message(FATAL_ERROR "KORVA_LINKER must be gold or default, not '${KORVA_LINKER}'")
endif()
if(KORVA_LINKER STREQUAL "gold" AND NOT KORVA_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=gold" KORVA_HAVE_GOLD)
  if(KORVA_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()
