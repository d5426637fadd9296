# Unity builds: each target's sources are compiled in batches, one translation unit per batch,
# so the template code they share (nlohmann::json, SOCI, fmt, the standard library) is
# instantiated and optimised once per batch instead of once per file. A cold build of the
# server takes a third of the compiler time it takes file by file.
#
# Sources of one batch share a translation unit: helpers in anonymous namespaces must not share
# a name within one namespace of the project, and no file may put a `using namespace` at file
# scope. A file that cannot share one (it includes a header in a way the others must not see)
# sets SKIP_UNITY_BUILD_INCLUSION.
#
# The batch files are written here rather than by CMake's own UNITY_BUILD, whose batch files
# include every source by its absolute path: with the build folder inside the checkout, a
# batch names its sources relative to itself, so the compiler cache shared by every checkout
# of the machine finds the same batches wherever the project is cloned.
option(KORVA_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(KORVA_UNITY_BATCH "16" CACHE STRING "Source files per unity batch")

if(KORVA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A class declared in a file of the batch with a member of an anonymous-namespace type of the
  # same file is fine in that file alone; GCC only warns because the file is included.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# Replaces the C++ sources of `target` by batch files that include them.
function(korva_unity_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(members "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    # Left out, as CMake's own unity build does: files marked so, generated files and files
    # with compile settings of their own (a batch has one set).
    set(own_settings FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_DEFINITIONS COMPILE_OPTIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${source}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_settings TRUE)
      endif()
    endforeach()
    if(own_settings)
      continue()
    endif()
    list(APPEND members "${source}")
  endforeach()
  # Even a single source goes through a batch: another target of the folder may share it, and
  # HEADER_FILE_ONLY below is a property of the file in its folder.
  if(NOT members)
    return()
  endif()

  set(batch_dir "${CMAKE_BINARY_DIR}/korva-unity/${target}")
  set(batch 0)
  set(in_batch 0)
  set(text "")
  set(batches "")
  foreach(source IN LISTS members)
    file(RELATIVE_PATH spelled "${batch_dir}" "${source}")
    string(APPEND text "#include \"${spelled}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL KORVA_UNITY_BATCH)
      file(CONFIGURE OUTPUT "${batch_dir}/batch_${batch}.cpp" CONTENT "${text}")
      list(APPEND batches "${batch_dir}/batch_${batch}.cpp")
      math(EXPR batch "${batch} + 1")
      set(in_batch 0)
      set(text "")
    endif()
  endforeach()
  if(in_batch GREATER 0)
    file(CONFIGURE OUTPUT "${batch_dir}/batch_${batch}.cpp" CONTENT "${text}")
    list(APPEND batches "${batch_dir}/batch_${batch}.cpp")
  endif()
  # The sources stay in the target (editors and the dependency check see them) but are only
  # compiled through their batch.
  set_source_files_properties(${members} TARGET_DIRECTORY ${target}
                              PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# Runs once at the end of the top-level CMakeLists, over every target of the project.
function(korva_unity_batches)
  if(NOT KORVA_UNITY)
    return()
  endif()
  korva_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      korva_unity_target(${target})
    endif()
  endforeach()
endfunction()
