# Makes the .tar.gz package into a private folder and checks that it holds the executable, the
# desktop entry and the three icons.
#   cmake -DCPACK_CONFIG=<build>/CPackConfig.cmake -DWORK_DIR=<dir> -P check_package.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" -G TGZ --config "${CPACK_CONFIG}" -B "${WORK_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB archives "${WORK_DIR}/*.tar.gz")
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .tar.gz in ${WORK_DIR}, found: ${archives}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf ${archives} OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${archives}")
endif()
foreach(entry bin/korva-store-admin share/applications/korva-store-admin.desktop
              share/icons/hicolor/32x32/apps/korva-store-admin.png
              share/icons/hicolor/128x128/apps/korva-store-admin.png
              share/icons/hicolor/256x256/apps/korva-store-admin.png)
  string(FIND "${listing}" "${entry}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${entry} missing from the package:\n${listing}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
