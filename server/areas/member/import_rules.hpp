#pragma once
// The column rules of the member import, applied to one sheet row at a time. Pure: the
// grade and the card items a row names are looked up by the importer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "areas/member/xlsx_reader.hpp"

namespace korva::server::member {

// The template's header row, in order.
inline constexpr std::array<std::string_view, 9> kImportColumns = {
    "姓名", "手机号", "性别", "会员卡号/车牌号", "等级", "生日", "余额", "次卡项目及次数", "备注"};
inline constexpr std::size_t kMaxImportRows = 5000;
inline constexpr std::size_t kImportNameChars = 50;
inline constexpr std::size_t kImportNumberChars = 20;
inline constexpr std::size_t kImportRemarkChars = 180;
inline constexpr std::size_t kImportItemChars = 30;
inline constexpr std::int64_t kImportMaxCount = 99'999;
inline constexpr std::int64_t kImportMaxBalanceCents = 100'000'000'000;  // one billion yuan

// The row names exactly the template's columns, in order (cells further right are empty).
bool header_matches(const XlsxRow& row);

struct CardCount {
  std::string item;  // product or service name of the store
  std::int64_t count = 0;
};

struct ImportRow {
  std::int64_t row = 0;  // sheet row number, as the user sees it
  std::string name;
  std::string mobile;
  int gender = 0;                       // 0 not stated, 1 male, 2 female
  std::string number;                   // card number or car plate, may be empty
  std::string grade;                    // grade name, may be empty
  std::optional<std::string> birthday;  // YYYY-MM-DD
  std::int64_t balance_cents = 0;
  std::vector<CardCount> counts;
  std::string remark;
};

// The row read by the column rules, or the reason it is refused (a Chinese sentence).
std::variant<ImportRow, std::string> parse_import_row(const XlsxRow& row);

// A number as Excel stores it ("1.3800138E+10", "12.50", "-3") as plain decimal text
// ("13800138000", "12.5", "-3"); nullopt when it is not a number.
std::optional<std::string> plain_decimal(std::string_view text);

// Days since 1899-12-30 (Excel's date numbers; 60 is its phantom 1900-02-29) as YYYY-MM-DD.
std::optional<std::string> excel_serial_date(std::string_view number_text);

}  // namespace korva::server::member
