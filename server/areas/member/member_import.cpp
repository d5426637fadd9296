/*
 * Imports parsed sheet rows as members. import_members parses every row once and runs write_rows
 * without savepoints. If a non-transient database error escapes that pass before tx.commit,
 * write_rows runs again with one savepoint per row, so only the rows that fail are lost. Each pass
 * looks up existing mobiles, number keys, grades and item names in batches, then walks the rows in
 * sheet order. It skips duplicates of the database or of earlier created rows, fails rows whose
 * grade or items don't resolve, and writes the member, opening balance and count card for the
 * rest. Transient errors leave both passes.
 */
#include "areas/member/member_import.hpp"

#include <spdlog/spdlog.h>

#include <map>
#include <set>
#include <variant>

#include "areas/member/grade_repo.hpp"
#include "areas/member/import_rules.hpp"
#include "areas/member/item_lookup.hpp"
#include "areas/member/member_keys.hpp"
#include "areas/member/member_repo.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"
#include "ledger/card_ledger.hpp"
#include "ledger/member_ledger.hpp"

namespace korva::server::member {
namespace {

constexpr std::size_t kImportChunk = 500;
// Source tag on the balance movements and cards, and the origin of each issued card.
constexpr const char* kImportSource = "import";
constexpr const char* kImportedCardName = "导入次卡";

// Values of `column` that live members of the brand already hold, among `wanted`.
std::set<std::string> taken(soci::session& sql, const BrandScope& brand, const char* column,
                            const std::vector<std::string>& wanted) {
  std::set<std::string> out;
  // Queries at most kImportChunk values at a time. Empty `wanted` runs no query.
  for (std::size_t at = 0; at < wanted.size(); at += kImportChunk) {
    const std::vector<std::string> chunk(
        wanted.begin() + static_cast<std::ptrdiff_t>(at),
        wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), at + kImportChunk)));
    // The column name becomes part of the SQL text, while the chunk goes through values(). look_up
    // passes only the fixed names "mobile" and "number_key".
    Query q(std::string("SELECT ") + column);
    q.from("members", brand).where("deleted_at IS NULL");
    q.where(std::string(column) + " IN (").values(chunk).sql(")");
    for (const auto& row : q.rows(sql)) out.insert(RowReader(row).text(0));
  }
  return out;
}

// The things rows refer to, looked up once for the whole file.
struct References {
  std::set<std::string> mobiles;  // of live members
  std::set<std::string> numbers;  // number keys of live members
  std::map<std::string, std::int64_t> grades;
  // A name maps to several ids when the store has same-named live items. write_rows fails such
  // rows instead of choosing one.
  std::map<std::string, std::vector<std::int64_t>> items;  // name -> live items of the store
};

// Collects distinct mobiles, upper-cased non-empty card numbers and item names of the valid rows
// into sets, so each value is queried once. The brand's grades are all loaded and keyed by name.
References look_up(soci::session& sql, const StoreScope& store,
                   const std::vector<ImportRow>& rows) {
  std::set<std::string> mobiles;
  std::set<std::string> numbers;
  std::set<std::string> item_names;
  for (const auto& row : rows) {
    mobiles.insert(row.mobile);
    // Card numbers are matched by their upper-cased key, so "ab123" is checked as "AB123".
    if (!row.number.empty()) numbers.insert(upper_ascii(row.number));
    for (const auto& count : row.counts) item_names.insert(count.item);
  }
  References refs;
  refs.mobiles = taken(sql, store.brand(), "mobile", {mobiles.begin(), mobiles.end()});
  refs.numbers = taken(sql, store.brand(), "number_key", {numbers.begin(), numbers.end()});
  for (const auto& grade : list_grades(sql, store.brand(), false))
    refs.grades.emplace(grade.name, grade.id);
  for (const auto& item : items_named(sql, store, {item_names.begin(), item_names.end()})) {
    refs.items[item.name].push_back(item.id);
  }
  return refs;
}

// One pass over the parsed rows in one transaction. Every check is made before a row is
// written, so writes fail only on a database error (another request taking a number at the
// same moment on PostgreSQL): the first pass then fails whole, and the second puts each row
// on a savepoint of its own so such a row alone fails.
ImportResult write_rows(soci::session& sql, Dialect dialect, const StoreScope& store,
                        std::optional<std::int64_t> operator_id, const std::vector<XlsxRow>& rows,
                        const std::vector<std::variant<ImportRow, std::string>>& parsed,
                        const std::vector<ImportRow>& valid, std::int64_t now, bool savepoints) {
  ImportResult result;
  result.total = static_cast<std::int64_t>(rows.size());
  WriteTx tx(sql, dialect);
  // The look-ups run inside the write transaction and are redone by the second pass.
  const auto refs = look_up(sql, store, valid);
  MemberInserter inserter(sql, store, now);
  ledger::MemberFigureWriter balances(tx, ledger::MemberFigure::kBalance);
  ledger::CardIssuer cards(tx, store,
                           {ledger::kIssue, 0, kImportSource, std::nullopt, operator_id, ""}, now);
  // These maps hold only rows created in this pass. A row that repeats a failed row's mobile is
  // therefore checked again, not skipped.
  std::map<std::string, std::int64_t> file_mobiles;  // created in this file -> its row
  std::map<std::string, std::int64_t> file_numbers;
  auto fail = [&](std::int64_t row, std::string reason) {
    ++result.failed;
    result.failures.push_back({row, std::move(reason)});
  };
  auto skip = [&](std::int64_t row, std::string reason) {
    ++result.skipped;
    result.failures.push_back({row, std::move(reason)});
  };

  // rows and parsed run in parallel, with parsed[i] read from rows[i]. valid only feeds look_up.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The reported row is the sheet row number held by the XlsxRow, not the card number.
    const std::int64_t line = rows[i].number;
    if (const auto* reason = std::get_if<std::string>(&parsed[i])) {
      fail(line, *reason);
      continue;
    }
    const auto& row = std::get<ImportRow>(parsed[i]);
    const auto number_key = upper_ascii(row.number);
    // Checks run in this order: stored mobile, mobile earlier in the file, stored card number,
    // card number earlier in the file. The first hit gives the message. Skips count as skipped but
    // are also listed in failures.
    if (refs.mobiles.contains(row.mobile)) {
      skip(line, "手机号已存在，已跳过");
      continue;
    }
    if (const auto it = file_mobiles.find(row.mobile); it != file_mobiles.end()) {
      skip(line, "手机号与第 " + std::to_string(it->second) + " 行重复，已跳过");
      continue;
    }
    if (!number_key.empty() && refs.numbers.contains(number_key)) {
      skip(line, "会员卡号/车牌号已存在，已跳过");
      continue;
    }
    // The empty test stops rows without a card number from clashing with one another.
    if (const auto it = file_numbers.find(number_key);
        !number_key.empty() && it != file_numbers.end()) {
      skip(line, "会员卡号/车牌号与第 " + std::to_string(it->second) + " 行重复，已跳过");
      continue;
    }

    MemberProfile profile;
    profile.name = row.name;
    profile.gender = row.gender;
    profile.number = row.number;
    profile.mobile = row.mobile;
    profile.birthday = row.birthday;
    profile.remark = row.remark;
    // An unknown grade name fails the row. An empty grade leaves grade_id unset.
    if (!row.grade.empty()) {
      const auto grade = refs.grades.find(row.grade);
      if (grade == refs.grades.end()) {
        fail(line, "等级「" + row.grade + "」不存在");
        continue;
      }
      profile.grade_id = grade->second;
    }
    ledger::NewCard held{.name = kImportedCardName, .origin = kImportSource};
    std::string item_problem;
    // Every item must resolve to exactly one live item of the store. The first problem fails the
    // whole row, so no member is written with only part of its card.
    for (const auto& count : row.counts) {
      const auto it = refs.items.find(count.item);
      if (it == refs.items.end()) {
        item_problem = "次卡项目「" + count.item + "」不是本店的商品或服务";
        break;
      }
      if (it->second.size() > 1) {
        item_problem = "次卡项目「" + count.item + "」在本店有多个同名项目，无法确定";
        break;
      }
      held.items.push_back(
          {.product_id = it->second.front(), .count = count.count, .name = count.item});
    }
    if (!item_problem.empty()) {
      fail(line, item_problem);
      continue;
    }

    // Inserts the member, then a manual balance movement only when the balance is above zero, then
    // one count card holding all the row's items only when there are any.
    const auto write = [&] {
      const auto member_id = inserter.insert(profile);
      if (row.balance_cents > 0) {
        balances.append(store, member_id,
                        {ledger::kManual, row.balance_cents, kImportSource, std::nullopt,
                         operator_id, "导入期初余额"},
                        now);
      }
      if (!held.items.empty()) cards.issue(member_id, held);
    };
    // In the first pass a database error propagates out of write_rows before tx.commit, so nothing
    // from that pass is committed.
    if (!savepoints) {
      write();
    } else {
      try {
        Savepoint savepoint(tx);
        write();
        savepoint.release();
      } catch (const soci::soci_error& e) {
        // A transient error is rethrown, so it ends this pass as well.
        if (is_transient(e)) throw;  // the whole import runs again, or answers busy
        spdlog::warn("member import: row {} not saved: {}", line, e.get_error_message());
        fail(line, "保存失败，请稍后重试");
        continue;
      }
    }
    // Rows count as created and become duplicate targets only after their write succeeded.
    ++result.created;
    file_mobiles.emplace(row.mobile, line);
    if (!number_key.empty()) file_numbers.emplace(number_key, line);
  }
  count_members(sql, store.brand(), result.created, 0);
  tx.commit();
  return result;
}

}  // namespace

ImportResult import_members(soci::session& sql, Dialect dialect, const StoreScope& store,
                            std::optional<std::int64_t> operator_id,
                            const std::vector<XlsxRow>& rows, std::int64_t now) {
  std::vector<std::variant<ImportRow, std::string>> parsed;
  std::vector<ImportRow> valid;
  parsed.reserve(rows.size());
  // Parsing happens once and is shared by both passes. valid holds copies of the rows that parsed.
  for (const auto& row : rows) {
    parsed.push_back(parse_import_row(row));
    if (const auto* ok = std::get_if<ImportRow>(&parsed.back())) valid.push_back(*ok);
  }
  try {
    return write_rows(sql, dialect, store, operator_id, rows, parsed, valid, now, false);
  } catch (const soci::soci_error& e) {
    if (is_transient(e)) throw;
    spdlog::warn("member import: writing again row by row: {}", e.get_error_message());
  }
  // Reached only after the first pass failed with a non-transient database error.
  return write_rows(sql, dialect, store, operator_id, rows, parsed, valid, now, true);
}

}  // namespace korva::server::member
