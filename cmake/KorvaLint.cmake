# Style checks of the C++ sources, registered with CTest under the label `lint`.
#
# lint.clang-format runs `clang-format --dry-run -Werror` with the repository's .clang-format
# over every C++ source and header of src/, server/, common/ and cmake/. The file list is made
# when the test runs (tracked files in a git checkout, else a glob), so new files are checked
# without reconfiguring.
if(NOT KORVA_BUILD_TESTS OR KORVA_FUZZ)
  return()
endif()

find_program(KORVA_CLANG_FORMAT NAMES clang-format clang-format-14)
if(NOT KORVA_CLANG_FORMAT)
  message(WARNING "clang-format not found: lint.clang-format will fail until it is installed")
  set(KORVA_CLANG_FORMAT clang-format)
endif()
find_package(Git QUIET)

add_test(NAME lint.clang-format
         COMMAND "${CMAKE_COMMAND}" "-DCLANG_FORMAT=${KORVA_CLANG_FORMAT}"
                 "-DGIT=${GIT_EXECUTABLE}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" -P
                 "${CMAKE_CURRENT_LIST_DIR}/clang_format_check.cmake")
set_tests_properties(lint.clang-format PROPERTIES LABELS lint)

# lint.build-deps: every third-party header and library the build used belongs to a package
# that scripts/apt-packages.txt installs on a fresh Debian machine (directly or by Depends).
# Only on Debian-like machines with a Ninja build, whose dependency records it reads.
find_program(KORVA_DPKG dpkg)
find_program(KORVA_APT_CACHE apt-cache)
if(KORVA_DPKG AND KORVA_APT_CACHE AND CMAKE_GENERATOR STREQUAL "Ninja")
  add_test(NAME lint.build-deps
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check-build-deps.sh" "${CMAKE_BINARY_DIR}")
  set_tests_properties(lint.build-deps PROPERTIES LABELS lint)
endif()
