# Script of the lint.clang-format test (cmake -P): fails when a C++ file of the project is not
# formatted as .clang-format says. Inputs: CLANG_FORMAT, GIT (may be empty), SOURCE_DIR.
set(folders src server common cmake)
set(pattern "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|ipp)$")

set(files "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files -- ${folders}
                  WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE listed
                  RESULT_VARIABLE git_result)
  if(git_result EQUAL 0)
    string(STRIP "${listed}" listed)
    string(REPLACE "\n" ";" listed "${listed}")
    foreach(file IN LISTS listed)
      if(file MATCHES "${pattern}" AND EXISTS "${SOURCE_DIR}/${file}")
        list(APPEND files "${file}")
      endif()
    endforeach()
  endif()
endif()
if(NOT files)
  # Not a git checkout (a source archive): every C++ file of the folders.
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*")
    foreach(file IN LISTS found)
      if(file MATCHES "${pattern}")
        list(APPEND files "${file}")
      endif()
    endforeach()
  endforeach()
endif()

list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()

# In groups, so the command line stays short however many files there are.
set(failed FALSE)
set(group "")
set(index 0)
foreach(file IN LISTS files)
  list(APPEND group "${file}")
  math(EXPR index "${index} + 1")
  list(LENGTH group size)
  if(size EQUAL 100 OR index EQUAL count)
    execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${group}
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      set(failed TRUE)
    endif()
    set(group "")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "clang-format: the files above need `clang-format -i`")
endif()
message(STATUS "clang-format: ${count} files formatted")
