# korva_warnings(<target>): the project's warning set; -Werror when KORVA_WERROR is on (CI).
function(korva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KORVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
