// The figures that money, points, cards and stock move are written only by server/ledger/.
// This check reads every C++ source of the server (tests and benchmarks included) and fails
// on SQL elsewhere that updates one of those columns, or writes the ledgers' own tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korva_source_dir.h"

namespace korva::server::ledger {
namespace {

// Columns that only a ledger writer moves, per table.
const std::map<std::string, std::set<std::string>>& guarded_columns() {
  // Per table, the columns whose updates or inserts are reported. A column of the same name in
  // another table passes, as integral on products does in the cases below.
  static const std::map<std::string, std::set<std::string>> columns{
      {"members",
       {"balance_cents", "integral", "total_recharge_cents", "total_consume_cents",
        "total_consume_times", "first_consume_at", "last_consume_at"}},
      {"member_cards", {"origin_number", "current_number"}},
      {"member_card_items", {"origin_number", "current_number"}},
      {"products", {"stock", "stock_moves_in", "stock_moves_out", "sales_count"}},
  };
  return columns;
}

// The ledgers' own tables: written only by their writers.
const std::set<std::string>& ledger_tables() {
  // Any update, insert or delete of these tables is reported, whatever columns it names.
  static const std::set<std::string> tables{"member_balance_movements", "member_points_movements",
                                            "member_card_movements",    "member_total_movements",
                                            "stock_documents",          "stock_movements",
                                            "product_sales_movements",  "commission_records"};
  return tables;
}

// The string literals of a C++ source joined into one text (adjacent literals directly,
// others with a space), with the line each piece started on.
struct Literals {
  std::string text;
  // Sorted by offset, since pieces are appended in order. The int is the 1-based line the piece
  // started on.
  std::vector<std::pair<std::size_t, int>> starts;  // offset in text -> line in the file

  [[nodiscard]] int line_at(std::size_t offset) const {
    auto it = std::upper_bound(starts.begin(), starts.end(), std::make_pair(offset, INT32_MAX));
    return it == starts.begin() ? 0 : std::prev(it)->second;
  }
};

Literals string_literals(const std::string& source) {
  Literals out;
  int line = 1;
  bool adjacent = false;  // only blanks and comments since the last literal
  const auto add = [&](const std::string& piece, int at_line) {
    // Literals split over lines, as "update products p " "set …", join directly. Literals
    // separated by code get a space so their words do not run together.
    if (!out.text.empty() && !adjacent) out.text += ' ';
    out.starts.emplace_back(out.text.size(), at_line);
    out.text += piece;
    adjacent = true;
  };
  for (std::size_t i = 0; i < source.size();) {
    const char c = source[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (source.compare(i, 2, "//") == 0) {
      while (i < source.size() && source[i] != '\n') ++i;
    } else if (source.compare(i, 2, "/*") == 0) {
      // An unclosed block comment swallows the rest of the file. Its newlines are still counted so
      // later literals keep their lines.
      const auto end = source.find("*/", i + 2);
      const auto stop = end == std::string::npos ? source.size() : end + 2;
      line +=
          static_cast<int>(std::count(source.begin() + static_cast<std::ptrdiff_t>(i),
                                      source.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
      i = stop;
    } else if (c == 'R' && i + 1 < source.size() && source[i + 1] == '"' &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1])) ||
                source[i - 1] == '8' || source[i - 1] == 'L' || source[i - 1] == 'u' ||
                source[i - 1] == 'U')) {
      // A raw string: the delimiter sits between R" and the open paren, so R"c(…)c" closes at )c".
      // The prefix test above admits R after a non-alphanumeric character or after u8, L, u or U.
      const auto open = source.find('(', i + 2);
      const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
      const auto end = source.find(close, open);
      const auto piece = source.substr(open + 1, end - open - 1);
      add(piece, line);
      // Counted after add, so the piece keeps its starting line and the next literal starts on the
      // right one.
      line += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
      i = end + close.size();
    } else if (c == '"') {
      std::string piece;
      const int at_line = line;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        // A backslash-n escape becomes a newline. Any other escaped character is kept as is, so an
        // escaped quote does not end the piece.
        if (source[i] == '\\' && i + 1 < source.size()) {
          ++i;
          piece += source[i] == 'n' ? '\n' : source[i];
        } else {
          piece += source[i];
        }
      }
      ++i;
      add(piece, at_line);
    } else if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(source[i - 1]))) {
      ++i;  // a digit separator: 1'000
      adjacent = false;
    } else if (c == '\'') {
      // A character literal such as a quoted double quote is skipped whole, so it never opens a
      // string. Like any other code, it ends adjacency.
      for (++i; i < source.size() && source[i] != '\''; ++i) {
        if (source[i] == '\\') ++i;
      }
      ++i;
      adjacent = false;
    } else {
      ++i;
      adjacent = false;
    }
  }
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

// Columns assigned in a SET clause ("a = a + :x, b = CASE … END").
std::vector<std::string> assigned(const std::string& clause) {
  // An assignment starts the clause or follows a comma, may carry a table prefix, and needs an =
  // not followed by another =, so "==" comparisons are not taken. "name = :n, integral = integral
  // + :p" gives name and integral.
  static const std::regex target(R"((?:^|,)\s*(?:\w+\.)?(\w+)\s*=[^=])");
  std::vector<std::string> out;
  for (std::sregex_iterator it(clause.begin(), clause.end(), target), end; it != end; ++it) {
    out.push_back(lower((*it)[1].str()));
  }
  return out;
}

std::string set_clause(const std::string& text, std::size_t from) {
  // The clause ends at the first WHERE, RETURNING, FROM or semicolon, so a guarded column read in
  // WHERE is not counted: "SET deleted_at = :t WHERE balance_cents = 0" yields only deleted_at.
  // With no stop word, it runs to the end of the joined text.
  static const std::regex stop(R"(\b(where|returning|from)\b|;)", std::regex::icase);
  std::smatch m;
  const std::string rest = text.substr(from);
  if (std::regex_search(rest, m, stop))
    return rest.substr(0, static_cast<std::size_t>(m.position(0)));
  return rest;
}

struct Finding {
  int line = 0;
  std::string what;
};

// Writes to guarded columns or ledger tables in the SQL of one source file. `inserts`: also
// report inserts (benchmarks seed their baseline rows directly; updates are never allowed).
std::vector<Finding> forbidden_writes(const std::string& source, bool inserts = true) {
  // Works on the joined literals only, so SQL in comments or in code outside strings is never
  // seen.
  const auto literals = string_literals(source);
  const auto& text = literals.text;
  std::vector<Finding> out;
  const auto report = [&](std::size_t at, const std::string& table, const std::string& column) {
    out.push_back({literals.line_at(at), column.empty() ? table : table + "." + column});
  };
  const auto check_set = [&](std::size_t at, const std::string& table, std::size_t clause_at) {
    // A ledger table is reported once by name, whatever it sets.
    if (ledger_tables().contains(table)) return report(at, table, "");
    const auto guarded = guarded_columns().find(table);
    if (guarded == guarded_columns().end()) return;
    for (const auto& column : assigned(set_clause(text, clause_at))) {
      if (guarded->second.contains(column)) report(at, table, column);
    }
  };

  // Takes the table, then an optional alias with or without AS, before SET. The match's end is
  // where the assignments start.
  static const std::regex update(R"(\bupdate\s+(\w+)(?:\s+(?:as\s+)?\w+)?\s+set\b)",
                                 std::regex::icase);
  for (std::sregex_iterator it(text.begin(), text.end(), update), end; it != end; ++it) {
    const auto at = static_cast<std::size_t>(it->position(0));
    check_set(at, lower((*it)[1].str()), at + static_cast<std::size_t>(it->length(0)));
  }
  static const std::regex insert(R"(\binsert\s+into\s+(\w+)\s*\(([^)]*)\))", std::regex::icase);
  static const std::regex upsert(R"(\bdo\s+update\s+set\b)", std::regex::icase);
  for (std::sregex_iterator it(text.begin(), text.end(), insert), end; it != end; ++it) {
    const auto at = static_cast<std::size_t>(it->position(0));
    const auto table = lower((*it)[1].str());
    // ON CONFLICT … DO UPDATE SET of this insert (before the next statement).
    const auto next = text.find_first_of(';', at);
    std::smatch m;
    const std::string statement = text.substr(at, next == std::string::npos ? next : next - at);
    if (std::regex_search(statement, m, upsert)) {
      check_set(at, table, at + static_cast<std::size_t>(m.position(0) + m.length(0)));
    }
    // Benchmark files skip everything below: inserts into ledger tables and into guarded columns.
    if (!inserts) continue;
    if (ledger_tables().contains(table)) {
      report(at, table, "");
      continue;
    }
    const auto guarded = guarded_columns().find(table);
    if (guarded == guarded_columns().end()) continue;
    // The column list inside the parentheses is split on commas and trimmed, so "(store_id,
    // stock)" reports products.stock.
    std::stringstream columns((*it)[2].str());
    for (std::string column; std::getline(columns, column, ',');) {
      column.erase(0, column.find_first_not_of(" \t\n"));
      column.erase(column.find_last_not_of(" \t\n") + 1);
      if (guarded->second.contains(lower(column))) report(at, table, lower(column));
    }
  }
  // Deletes matter only for ledger tables and are reported for benchmarks too.
  static const std::regex removal(R"(\bdelete\s+from\s+(\w+))", std::regex::icase);
  for (std::sregex_iterator it(text.begin(), text.end(), removal), end; it != end; ++it) {
    const auto table = lower((*it)[1].str());
    if (ledger_tables().contains(table))
      report(static_cast<std::size_t>(it->position(0)), table, "");
  }
  return out;
}

TEST(LedgerColumns, TheCheckFindsWritesInCppSources) {
  const struct {
    const char* source;
    std::vector<std::string> found;
  } cases[] = {
      {R"c(sql << "UPDATE members SET balance_cents = 0 WHERE id = :id";)c",
       {"members.balance_cents"}},
      // Split over adjacent literals and lines, lower case, with a table alias.
      {"sql << \"update products p \"\n  \"set name = :n, \"\n  \"stock = stock + 1 where id = "
       "1\";",
       {"products.stock"}},
      {R"c(q << "UPDATE members SET name = :n, integral = integral + :p, updated_at = :t")c",
       {"members.integral"}},
      {R"c(q << "UPDATE member_card_items SET current_number = 3";)c",
       {"member_card_items.current_number"}},
      {R"c(q << "UPDATE members SET last_consume_at = CASE WHEN a THEN b ELSE c END, x = 1";)c",
       {"members.last_consume_at"}},
      {R"c(q << "INSERT INTO products (store_id, stock) VALUES (:s, 5)";)c", {"products.stock"}},
      {R"c(q << "INSERT INTO stock_movements (store_id) VALUES (1)";)c", {"stock_movements"}},
      {R"c(q << "DELETE FROM member_balance_movements WHERE id = 1";)c",
       {"member_balance_movements"}},
      {R"c(q << "INSERT INTO member_counts (brand_id) VALUES (1) ON CONFLICT (brand_id) DO UPDATE SET live = 1";)c",
       {}},
      {R"c(q << "INSERT INTO products (id) VALUES (1) ON CONFLICT (id) DO UPDATE SET sales_count = 0";)c",
       {"products.sales_count"}},
      // Allowed: other columns, other tables with the same column names, reads, comments.
      {R"c(q << "UPDATE products SET integral = :integral, name = :n WHERE id = :id";)c", {}},
      {R"c(q << "UPDATE members SET grade_id = NULL WHERE grade_id = :g";)c", {}},
      {R"c(q << "SELECT stock FROM products WHERE stock = 1";)c", {}},
      {"// UPDATE members SET balance_cents = 0\nconst int n = 1'000'000;", {}},
      {R"c(q << "UPDATE members SET deleted_at = :t WHERE balance_cents = 0";)c", {}},
  };
  // Findings come in the order reported: updates first, then inserts and upserts, then deletes.
  for (const auto& c : cases) {
    std::vector<std::string> found;
    for (const auto& f : forbidden_writes(c.source)) found.push_back(f.what);
    EXPECT_EQ(found, c.found) << c.source;
  }
  // The line of the statement is reported.
  const auto findings =
      forbidden_writes("int a;\n\nsql << \"UPDATE members \"\n\"SET integral = 1\";");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, 3);
}

TEST(LedgerColumns, OnlyTheLedgerLayerWritesTheFigures) {
  const std::filesystem::path root(KORVA_SERVER_SOURCE_DIR);
  const auto ledger = root / "ledger";
  std::vector<std::string> problems;
  std::size_t scanned = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp"))
      continue;
    const auto relative = path.lexically_relative(root);
    // The whole ledger directory is skipped, this test included, since its cases hold the very SQL
    // it reports.
    if (*relative.begin() == "ledger") continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    ++scanned;
    // Files under a bench/ directory may seed rows by insert. Their updates, upserts and
    // ledger-table deletes are still checked.
    const bool bench = relative.string().find("bench/") != std::string::npos;
    for (const auto& f : forbidden_writes(buffer.str(), !bench)) {
      problems.push_back("server/" + relative.string() + ":" + std::to_string(f.line) +
                         ": writes " + f.what);
    }
  }
  // Guards against a wrong source root, where no files would be found and the check would pass on
  // nothing.
  EXPECT_GT(scanned, 100u) << "sources not found under " << root;
  std::string report;
  for (const auto& p : problems) report += "  " + p + "\n";
  EXPECT_TRUE(problems.empty())
      << "Only the ledger writers of server/ledger/ may write these figures and ledger tables; "
         "move them through append_balance, append_points, move_card_count, post_stock, "
         "add_member_totals or add_sales instead (server/README.md, \"The ledger layer\"):\n"
      << report;
}

}  // namespace
}  // namespace korva::server::ledger
