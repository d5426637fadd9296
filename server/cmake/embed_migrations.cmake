# cmake -DOUTPUT=<file.cpp> -DINPUTS=<a.sql;b.sql> -P embed_migrations.cmake
# Writes a C++ source defining korva::server::embedded_migrations() with every migration
# file's text. A file's version is the number its name starts with (0001_foundation.sql).
set(body "")
foreach(file IN LISTS INPUTS)
  get_filename_component(name "${file}" NAME_WE)
  string(REGEX MATCH "^[0-9]+" version "${name}")
  if(version STREQUAL "")
    message(FATAL_ERROR "migration ${file}: the name must start with its number")
  endif()
  math(EXPR version "${version}")
  file(READ "${file}" sql)
  string(FIND "${sql}" ")korva_sql" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "migration ${file} contains the text )korva_sql")
  endif()
  string(APPEND body "      {${version}, \"${name}\", R\"korva_sql(${sql})korva_sql\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the migration files; do not edit.
#include \"db/migrate.hpp\"

namespace korva::server {

const std::vector<Migration>& embedded_migrations() {
  static const std::vector<Migration> list = {
${body}  };
  return list;
}

}  // namespace korva::server
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
