# korva_embed_assets(<target> <folder>): a static library holding <folder> as the built-in
# asset table (frontend/embedded_assets.hpp). The files are brotli-compressed by the host tool
# korva-embed-assets and placed in the object with .incbin; the table is rebuilt when a file
# of the folder changes, appears or disappears.
if(NOT TARGET korva-embed-assets)
  add_executable(korva-embed-assets "${CMAKE_CURRENT_LIST_DIR}/embed_assets.cpp")
  target_link_libraries(korva-embed-assets PRIVATE korva_frontend PkgConfig::KORVA_BROTLI)
  korva_warnings(korva-embed-assets)
endif()

function(korva_embed_assets target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  add_custom_command(
    OUTPUT "${out_dir}/assets.cpp" "${out_dir}/assets.bin"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND korva-embed-assets "${folder}" "${out_dir}/assets.bin" "${out_dir}/assets.cpp"
    DEPENDS korva-embed-assets ${files}
    COMMENT "Embedding ${folder} as ${target}"
    VERBATIM)
  add_library(${target} STATIC "${out_dir}/assets.cpp")
  set_source_files_properties("${out_dir}/assets.cpp" PROPERTIES OBJECT_DEPENDS "${out_dir}/assets.bin")
  target_link_libraries(${target} PUBLIC korva_frontend PRIVATE PkgConfig::KORVA_BROTLI)
endfunction()
