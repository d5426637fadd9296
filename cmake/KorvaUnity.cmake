# Unity builds: each target's sources are compiled in batches, one translation unit per batch,
# so the template code they share (nlohmann::json, SOCI, fmt, the standard library) is
# instantiated and optimised once per batch instead of once per file. A cold build of the
# server takes a fraction of the compiler time it takes file by file.
#
# Sources of one batch share a translation unit: helpers in anonymous namespaces must not share
# a name within one namespace of the project, and no file may put a `using namespace` at file
# scope. A file that cannot share one (it includes a header in a way the others must not see)
# sets SKIP_UNITY_BUILD_INCLUSION.
option(KORVA_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(KORVA_UNITY_BATCH "16" CACHE STRING "Source files per unity batch")

if(KORVA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE "${KORVA_UNITY_BATCH}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A class declared in a file of the batch with a member of an anonymous-namespace type of
    # the same file is fine in that file alone; GCC only warns because the file is included.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()
