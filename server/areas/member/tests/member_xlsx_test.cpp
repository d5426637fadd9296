// Reading uploaded workbooks: what Excel-like writers produce, the odd shapes other writers
// produce, and the hostile shapes that must be refused cheaply.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "areas/member/import_rules.hpp"
#include "areas/member/import_template.hpp"
#include "areas/member/xlsx_reader.hpp"
#include "workbook_fixture.hpp"

namespace korva::server::member {
namespace {

using testing::Number;

// A zip archive holding the given parts.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string path = (std::filesystem::temp_directory_path() / "korva-zip-XXXXXX").string();
  const int fd = mkstemp(path.data());
  close(fd);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& [name, content] : parts) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

constexpr const char* kWorkbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="A" sheetId="1" r:id="rId7"/><sheet name="B" sheetId="2" r:id="rId8"/></sheets></workbook>)";

std::string rels(const std::string& first_target) {
  return R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId8" Type="http://x/worksheet" Target="worksheets/other.xml"/>)"
         R"(<Relationship Id="rId7" Type="http://x/worksheet" Target=")" +
         first_target +
         R"("/><Relationship Id="rId9" Type="http://x/sharedStrings" Target="strings.xml"/></Relationships>)";
}

std::string sheet_xml(const std::string& rows) {
  return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

const std::string kStrings =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>王小明</t></si><si><r><t>浙A</t></r><r><t xml:space="preserve">10001 </t></r>)"
    R"(<rPh sb="0" eb="1"><t>ヨミ</t></rPh></si></sst>)";

std::string workbook_with(const std::string& sheet_rows,
                          const std::string& target = "worksheets/data.xml",
                          const std::string& part = "xl/worksheets/data.xml") {
  return zip_of({{"xl/workbook.xml", kWorkbook},
                 {"xl/_rels/workbook.xml.rels", rels(target)},
                 {"xl/strings.xml", kStrings},
                 {part, sheet_xml(sheet_rows)},
                 {"xl/worksheets/other.xml",
                  sheet_xml(R"(<row r="1"><c t="inlineStr"><is><t>other</t></is></c></row>)")}});
}

TEST(XlsxReader, ReadsWhatAWriterLikeExcelProduces) {
  const auto bytes =
      testing::workbook({{std::string("姓名"), std::string("手机号"), std::string("余额")},
                         {std::string("王小明"), Number{13800138000}, Number{100.5}},
                         {},
                         {std::string(""), std::string(""), Number{7}}},
                        {{std::string("第二张表")}});
  const auto sheet = read_first_sheet(bytes);
  ASSERT_TRUE(sheet) << sheet.error();
  ASSERT_EQ(sheet->rows.size(), 3u);  // the empty third row is not a row
  EXPECT_FALSE(sheet->more_rows);
  EXPECT_EQ(sheet->rows[0].number, 1);
  EXPECT_EQ(sheet->rows[0].cells[1].text, "手机号");
  EXPECT_FALSE(sheet->rows[0].cells[1].number);
  EXPECT_EQ(sheet->rows[1].cells[0].text, "王小明");
  EXPECT_EQ(plain_decimal(sheet->rows[1].cells[1].text), "13800138000");
  EXPECT_TRUE(sheet->rows[1].cells[1].number);
  EXPECT_EQ(plain_decimal(sheet->rows[1].cells[2].text), "100.5");
  EXPECT_EQ(sheet->rows[2].number, 4);
  ASSERT_EQ(sheet->rows[2].cells.size(), 3u);
  EXPECT_EQ(sheet->rows[2].cells[0].text, "");
  EXPECT_EQ(sheet->rows[2].cells[2].text, "7");
}

TEST(XlsxReader, FollowsTheWorkbookToItsFirstSheet) {
  const std::string rows =
      R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="C2" t="s"><v>1</v></c></row>)"
      R"(<row><c t="inlineStr"><is><t>行内</t></is></c><c t="str"><v>公式</v></c><c t="b"><v>1</v></c>)"
      R"(<c r="E3"><v>1.5E+3</v></c></row>)";
  for (const auto& [target, part] : std::vector<std::pair<std::string, std::string>>{
           {"worksheets/data.xml", "xl/worksheets/data.xml"},
           {"/xl/sheets/first.xml", "xl/sheets/first.xml"}}) {
    const auto sheet = read_first_sheet(workbook_with(rows, target, part));
    ASSERT_TRUE(sheet) << sheet.error();
    ASSERT_EQ(sheet->rows.size(), 2u);
    EXPECT_EQ(sheet->rows[0].number, 2);
    EXPECT_EQ(sheet->rows[0].cells[0].text, "王小明");
    EXPECT_EQ(sheet->rows[0].cells[1].text, "");
    EXPECT_EQ(sheet->rows[0].cells[2].text, "浙A10001 ");  // phonetic runs left out
    EXPECT_EQ(sheet->rows[1].number, 3);
    EXPECT_EQ(sheet->rows[1].cells[0].text, "行内");
    EXPECT_EQ(sheet->rows[1].cells[1].text, "公式");
    EXPECT_EQ(sheet->rows[1].cells[2].text, "TRUE");
    EXPECT_EQ(sheet->rows[1].cells[4].text, "1.5E+3");
    EXPECT_TRUE(sheet->rows[1].cells[4].number);
  }
}

TEST(XlsxReader, ReadsPrefixedElementNames) {
  const std::string sheet =
      R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<x:sheetData><x:row r="1"><x:c r="B1" t="inlineStr"><x:is><x:t>乙</x:t></x:is></x:c></x:row>)"
      R"(</x:sheetData></x:worksheet>)";
  const auto bytes = zip_of({{"xl/workbook.xml", kWorkbook}, {"xl/worksheets/sheet1.xml", sheet}});
  const auto read = read_first_sheet(bytes);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->rows.size(), 1u);
  EXPECT_EQ(read->rows[0].cells[1].text, "乙");
}

TEST(XlsxReader, StopsAtTheRowLimit) {
  testing::Rows rows;
  for (int i = 0; i < 5; ++i) rows.push_back({std::string("行") + std::to_string(i)});
  const auto bytes = testing::workbook(rows);
  const auto exact = read_first_sheet(bytes, XlsxLimits{.max_rows = 5});
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->rows.size(), 5u);
  EXPECT_FALSE(exact->more_rows);
  const auto cut = read_first_sheet(bytes, XlsxLimits{.max_rows = 4});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->rows.size(), 4u);
  EXPECT_TRUE(cut->more_rows);
}

TEST(XlsxReader, IgnoresColumnsBeyondTheLimitAndCutsLongCells) {
  const std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>abcdefgh</t></is></c>)"
                           R"(<c r="ZZ1" t="inlineStr"><is><t>far</t></is></c></row>)";
  const auto sheet =
      read_first_sheet(workbook_with(rows), XlsxLimits{.max_columns = 10, .max_cell_bytes = 4});
  ASSERT_TRUE(sheet) << sheet.error();
  ASSERT_EQ(sheet->rows.size(), 1u);
  ASSERT_EQ(sheet->rows[0].cells.size(), 1u);
  EXPECT_EQ(sheet->rows[0].cells[0].text, "abcd");
}

TEST(XlsxReader, RefusesWhatIsNotAWorkbook) {
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "不是有效的 .xlsx 文件"},
      {"姓名,手机号\n王小明,13800138000\n", "不是有效的 .xlsx 文件"},
      {"PK\x03\x04garbage that is not a zip archive", "不是有效的 .xlsx 文件"},
      {zip_of({{"word/document.xml", "<w/>"}}), "不是有效的 .xlsx 文件（缺少工作簿）"},
      {zip_of({{"xl/workbook.xml", kWorkbook}}), "不是有效的 .xlsx 文件（缺少工作表）"},
  };
  for (const auto& c : cases) {
    const auto sheet = read_first_sheet(c.bytes);
    ASSERT_FALSE(sheet) << c.error;
    EXPECT_EQ(sheet.error(), c.error);
  }
}

TEST(XlsxReader, RefusesHostileParts) {
  // Entity expansion needs a DOCTYPE: none is accepted.
  const std::string doctype =
      R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;">]>)"
      R"(<worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>)";
  const auto with_doctype = read_first_sheet(
      zip_of({{"xl/workbook.xml", kWorkbook}, {"xl/worksheets/sheet1.xml", doctype}}));
  ASSERT_FALSE(with_doctype);
  EXPECT_EQ(with_doctype.error(), "表格内容有误（不支持 DOCTYPE）");

  // A part that unpacks beyond the cap (a zip bomb in small).
  std::string big_rows;
  for (int i = 1; i <= 2000; ++i)
    big_rows += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
  const auto bomb = read_first_sheet(workbook_with(big_rows),
                                     XlsxLimits{.max_part_bytes = std::size_t{16} * 1024});
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.error(), "表格内容过大");

  const auto broken_xml = read_first_sheet(workbook_with("<row r=\"1\"><c><v>1</v></row>"));
  ASSERT_FALSE(broken_xml);
  EXPECT_EQ(broken_xml.error().rfind("表格内容有误（XML 第 1 行", 0), 0u) << broken_xml.error();

  const auto bad_index =
      read_first_sheet(workbook_with(R"(<row r="4"><c t="s"><v>99</v></c></row>)"));
  ASSERT_FALSE(bad_index);
  EXPECT_EQ(bad_index.error(), "表格内容有误（第 4 行引用了不存在的文字）");
}

TEST(ImportTemplate, IsAWorkbookWithTheHeaderRowOnly) {
  const auto& bytes = import_template_bytes();
  ASSERT_TRUE(bytes) << bytes.error();
  const auto sheet = read_first_sheet(*bytes);
  ASSERT_TRUE(sheet) << sheet.error();
  ASSERT_EQ(sheet->rows.size(), 1u);
  EXPECT_TRUE(header_matches(sheet->rows[0]));
}

}  // namespace
}  // namespace korva::server::member
