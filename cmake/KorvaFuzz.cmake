# korva_add_fuzzer(<name> SOURCES <entry point> <files under test...> LIBS <targets...>
#                  [REPLAY_LIBS <targets...>] [CORPUS <dir>])
#
# With KORVA_FUZZ=ON (a clang build) the target is a libFuzzer binary built with
# address and undefined-behaviour sanitizers, registered with CTest (label "fuzz") to
# run for KORVA_FUZZ_SECONDS over its seed corpus.
# Otherwise the same entry point is linked with a small driver that replays the corpus
# files once, so the seeds stay regression tests in the ordinary build (label "unit"). There
# the files under test are taken from the project's libraries named by REPLAY_LIBS instead of
# being compiled once more: only the entry point (the first source) is compiled.
set(KORVA_FUZZ_DRIVER "${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp")
# `cmake --build <dir> --target korva_fuzzers` builds every fuzz target and nothing else.
if(NOT TARGET korva_fuzzers)
  add_custom_target(korva_fuzzers)
endif()

function(korva_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;REPLAY_LIBS" ${ARGN})
  if(KORVA_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_dependencies(korva_fuzzers ${name})
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
    set(seeds "")
    if(F_CORPUS)
      set(seeds "${F_CORPUS}")
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     sh -c "mkdir -p '${work}' && exec \"$0\" -max_total_time=${KORVA_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}' ${seeds}"
                     $<TARGET_FILE:${name}>)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  elseif(KORVA_BUILD_TESTS)
    set(replay_sources ${F_SOURCES})
    set(replay_libs "")
    if(F_REPLAY_LIBS)
      set(have_libs TRUE)
      foreach(lib ${F_REPLAY_LIBS})
        if(NOT TARGET ${lib})
          set(have_libs FALSE)
        endif()
      endforeach()
      if(have_libs)
        list(GET F_SOURCES 0 replay_sources)
        set(replay_libs ${F_REPLAY_LIBS})
      endif()
    endif()
    add_executable(${name} ${replay_sources} ${KORVA_FUZZ_DRIVER})
    target_link_libraries(${name} PRIVATE ${replay_libs} ${F_LIBS})
    korva_warnings(${name})
    if(F_CORPUS)
      add_test(NAME replay.${name} COMMAND ${name} ${F_CORPUS})
      set_tests_properties(replay.${name} PROPERTIES LABELS unit)
    endif()
  endif()
endfunction()
