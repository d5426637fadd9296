#pragma once
// The fixed .xlsx template of the member import, written with libxlsxwriter: the sheet
// "会员导入" with the header row, and a second sheet "填写说明" with the column rules.
#include <string>

#include "korva/result.hpp"

namespace korva::server::member {

inline constexpr const char* kXlsxMime =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The template's bytes; built once per process.
const korva::Result<std::string>& import_template_bytes();

}  // namespace korva::server::member
