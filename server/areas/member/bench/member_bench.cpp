// Benchmarks of the member area (not run by ctest; see member_bench.sh).
//
//   korva_member_bench list   --server build/server/korva-server [--db postgresql://…]
//                             [--members 1000000] [--rounds 300]
//     Seeds the demo brand with N members, starts `korva-server serve` on a free loopback
//     port and, per search, alternates the repository's list (on its own connection) with one
//     POST /api/store/member/list over a kept-alive connection. Prints p50/p99 of both.
//
//   korva_member_bench import [--db postgresql://…] [--rows 5000] [--rounds 5]
//     Per round, on two fresh databases: the import of an N-row workbook (reading the .xlsx,
//     the column rules, duplicate checks, ledgers, savepoints) against inserting the same
//     rows with plain SQL in one transaction. Prints the medians and their ratio.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/member/import_rules.hpp"
#include "areas/member/member_import.hpp"
#include "areas/member/member_keys.hpp"
#include "areas/member/member_repo.hpp"
#include "areas/member/xlsx_reader.hpp"
#include "bench_http.hpp"
#include "bench_server.hpp"
#include "bench_stats.hpp"
#include "core/crypto.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"
#include "db/migrate.hpp"
#include "side_by_side.hpp"
#include "tests/workbook_fixture.hpp"

namespace {

using korva::server::BrandScope;
using korva::server::Database;
using korva::server::Dialect;
using korva::server::StoreScope;
using korva::server::TrustedScopes;
using korva::server::WriteTx;
namespace member = korva::server::member;
using Clock = std::chrono::steady_clock;
using korva::bench::median;

// --- people ----------------------------------------------------------------------------------

// Common surnames, most frequent first (the first ones cover a large share of members).
const std::vector<std::string> kSurnames = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
    "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许",
    "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋",
    "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈"};
// Given-name characters; person draws one, and for two thirds of people a second one, so names are
// two or three characters long.
const std::vector<std::string> kGiven = {
    "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
    "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "玉", "萍", "红", "建",
    "文", "辉", "力", "鹏", "飞", "斌", "宇", "浩", "凯", "健", "俊", "帆", "帅", "旭",
    "宁", "龙", "林", "欢", "阳", "婷", "雪", "琳", "晨", "博", "佳", "梅"};
// Province prefixes of plates; person picks one by i / 2,600,000, so the prefix changes once every
// 26 letters × 100,000 numbers.
const std::vector<std::string> kProvinces = {"浙", "沪", "苏", "京", "粤", "鲁", "川", "鄂"};

// One generated member; number stays empty for about two thirds of people and gender is 1 or 2,
// never the unknown value.
struct Person {
  std::string name;
  std::string mobile;
  std::string number;
  int gender = 0;
};

// Distinct mobiles: 1[3-9] followed by a scrambled 9-digit counter.
std::string mobile_of(std::int64_t i) {
  // The multiplier is odd and not divisible by 5, so it is invertible modulo 10^9 and distinct
  // counters below 10^9 give distinct 9-digit tails; for i = 1 the tail is 387,432,834 and the
  // second digit 3 + 1 % 7 = 4, giving "14387432834".
  const std::int64_t scrambled = (i * 387'420'489LL + 12'345) % 1'000'000'000LL;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "1%d%09lld", 3 + static_cast<int>(i % 7),
                static_cast<long long>(scrambled));
  return buffer;
}

// Every field is drawn from random in a fixed order, so the same seed and the same counters give
// the same people; adding or moving a draw changes all later members.
Person person(std::mt19937_64& random, std::int64_t i) {
  Person p;
  // Skewed surnames: half of the members share the first ten.
  const auto surname = random() % 2 == 0 ? random() % 10 : random() % kSurnames.size();
  p.name = kSurnames[surname] + kGiven[random() % kGiven.size()];
  if (random() % 3 != 0) p.name += kGiven[random() % kGiven.size()];
  p.mobile = mobile_of(i);
  if (random() % 3 == 0) {
    // Distinct plates: the counter spread over province, letter and five digits.
    char plate[16];
    // For i = 123,456 the letter is 'A' + 1 = 'B' and the digits are 23456, with province index 0,
    // giving the first province followed by "B23456"; plates stay distinct for i below 8 × 26 ×
    // 100,000.
    std::snprintf(plate, sizeof plate, "%c%05lld", static_cast<char>('A' + (i / 100'000) % 26),
                  static_cast<long long>(i % 100'000));
    p.number = kProvinces[static_cast<std::size_t>(i / 2'600'000) % kProvinces.size()] + plate;
  }
  p.gender = 1 + static_cast<int>(random() % 2);
  return p;
}

// --- databases -------------------------------------------------------------------------------

std::unique_ptr<Database> open_db(const korva::server::DbUrl& url) {
  // A pool of one connection is enough, as each caller here opens a single session on it.
  auto db = Database::open(url, 1);
  if (!db) throw std::runtime_error(db.error());
  return std::move(*db);
}

// Takes the lowest-id store flagged is_main; when no row matches, the ids stay 0.
StoreScope main_store(soci::session& sql) {
  long long store_id = 0;
  long long brand_id = 0;
  sql << "SELECT id, brand_id FROM stores WHERE is_main = 1 ORDER BY id LIMIT 1",
      soci::into(store_id), soci::into(brand_id);
  return TrustedScopes::store(store_id, brand_id);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- member/list -----------------------------------------------------------------------------

struct Case {
  std::string label;
  std::string words;
};

// Seeds all members before starting the server, then times the same searches through the
// repository directly and through HTTP, returning 1 when seeding or serving fails.
int list_bench(const std::string& binary, const std::string& db_url, int members, int rounds) {
  auto seeded_server = korva::bench::BenchServer::seed(binary, db_url, "member");
  if (!seeded_server) {
    std::cerr << seeded_server.error() << "\n";
    return 1;
  }
  auto& server = **seeded_server;
  auto db = open_db(server.url());
  std::vector<Person> sample;
  {
    soci::session sql(db->pool());
    // A negative SQLite cache_size counts KiB, so this gives about 256 MiB of page cache for the
    // bulk insert.
    if (db->dialect() == Dialect::kSqlite) sql << "PRAGMA cache_size = -262144";
    const auto store = main_store(sql);
    // A fixed seed yields the same members on every run, so timings across runs compare the same
    // data.
    std::mt19937_64 random(20250615);
    const auto started = Clock::now();
    // All inserts run in one write transaction, committed only after the brand count is written.
    WriteTx tx(sql, db->dialect());
    // 1,750,000,000 is the same fixed time the searches and the import pass as now.
    member::MemberInserter inserter(sql, store, 1'750'000'000);
    for (int i = 0; i < members; ++i) {
      const auto p = person(random, i);
      member::MemberProfile profile;
      profile.name = p.name;
      profile.mobile = p.mobile;
      profile.number = p.number;
      profile.gender = p.gender;
      inserter.insert(profile);
      // Keeps every (members / 20 + 1)-th person as a search sample; the + 1 avoids a zero step
      // below 20 members, and for 1,000,000 members the step is 50,001, giving 20 samples.
      if (i % (members / 20 + 1) == 0) sample.push_back(p);
    }
    // Runs inside the seeding transaction, so it is committed together with the members.
    member::count_members(sql, store.brand(), members, 0);
    tx.commit();
    // A table that has been in use: statistics and the visibility map that index-only
    // counts read (autovacuum's work on a live database).
    if (db->dialect() == Dialect::kPostgres) sql << "VACUUM ANALYZE";
    std::printf("seeded %d members on %s in %.1f s\n", members, db->display().c_str(),
                seconds_since(started));
  }
  if (auto served = server.serve(2); !served) {
    std::cerr << served.error() << "\n";
    return 1;
  }
  korva::bench::BenchHttp http(server.base());
  http.authorize(server.token());

  // Two different sampled members, so the prefix and name cases do not all land on the same row.
  const auto& someone = sample[sample.size() / 2];
  const auto& other = sample[sample.size() / 3];
  // The substr calls count bytes: an 11-digit mobile split at 7 leaves its last 4 digits, and
  // name.substr(0, 6) keeps two CJK characters of three UTF-8 bytes each, i.e. surname plus first
  // given character.
  const std::vector<Case> cases = {
      {"mobile prefix, 7 digits", someone.mobile.substr(0, 7)},
      {"mobile prefix, 9 digits", other.mobile.substr(0, 9)},
      {"whole mobile", someone.mobile},
      {"mobile ending, 4 digits", someone.mobile.substr(7)},
      {"whole name", someone.name},
      {"surname + given name", other.name.substr(0, 6)},
      {"rare surname", "沈"},
      {"common surname", "王"},
      {"mobile prefix, 4 digits", someone.mobile.substr(0, 4)},
      {"no words, first page", ""},
  };
  // A separate database handle and session for the direct calls, apart from the seeding session
  // closed above.
  auto measuring = open_db(server.url());
  soci::session sql(measuring->pool());
  const auto brand = main_store(sql).brand();
  std::vector<korva::bench::Search> searches;
  for (const auto& c : cases) {
    member::ListQuery query;
    query.words = c.words;
    searches.push_back(
        {c.label,
         nlohmann::json({{"page", 1},
                         {"pageSize", 10},
                         {"words", c.words},
                         {"created_at", nlohmann::json::array()}})
             .dump(),
         [&sql, &measuring, brand, query] {
           // Only the total of the list is returned, which is what the direct side reports per
           // search.
           return static_cast<long long>(
               member::list_members(sql, measuring->dialect(), brand, query, 1'750'000'000).total);
         }});
  }
  // Each search runs 10 unmeasured warm-up rounds before the measured ones.
  return korva::bench::run_side_by_side(http,
                                        {.path = "/api/store/member/list",
                                         .heading = "search (page of 10)",
                                         .rounds = rounds,
                                         .warm_up = 10},
                                        searches);
}

// --- member import ---------------------------------------------------------------------------

namespace wb = member::testing;

// The same rows kept twice: as cells for plain_insert and as a workbook for the import, so both
// sides write identical data.
struct ImportData {
  wb::Rows rows;         // the sheet's data rows
  std::string workbook;  // the .xlsx file
};

// Names, mobiles, genders, card numbers, birthdays; a balance on half the rows, counts on a
// fifth. Every row is valid and new.
ImportData import_data(int count) {
  std::mt19937_64 random(7);
  ImportData data;
  for (int i = 0; i < count; ++i) {
    const auto p = person(random, i);
    char birthday[16];
    // Year 1950–1999, month 1–12 and day 1–28, so every birthday is a real date, e.g.
    // "1973-06-15", without a per-month check.
    std::snprintf(birthday, sizeof birthday, "19%02d-%02d-%02d",
                  50 + static_cast<int>(random() % 50), 1 + static_cast<int>(random() % 12),
                  1 + static_cast<int>(random() % 28));
    // Columns in sheet order; plain_insert reads them by these indexes (4 is always empty). Even
    // rows get a balance of 100 + i % 900, e.g. i = 1234 gives 434; every fifth row gets the
    // counts cell.
    data.rows.push_back({p.name, p.mobile, std::string(p.gender == 1 ? "男" : "女"), p.number,
                         std::string(""), std::string(birthday),
                         i % 2 == 0 ? wb::Cell(wb::Number{static_cast<double>(100 + i % 900)})
                                    : wb::Cell(std::string()),
                         std::string(i % 5 == 0 ? "洗车:3;打蜡:2" : ""), std::string("导入")});
  }
  data.workbook = wb::import_file(data.rows);
  return data;
}

// A fresh database with a brand, its store, an account and the two services of the counts.
struct Fresh {
  std::unique_ptr<Database> db;
  // A placeholder scope of ids 0 until fresh_db fills in the inserted brand and store.
  StoreScope store = TrustedScopes::store(0, 0);
  std::int64_t account = 0;
  std::int64_t wash = 0;
  std::int64_t wax = 0;
};

Fresh fresh_db(const std::filesystem::path& dir, const std::string& pg_base, int round,
               const char* side) {
  std::string url;
  // Each side and round gets its own subdirectory, so no round reuses another's files.
  const auto sub = dir / (std::string(side) + std::to_string(round));
  std::filesystem::create_directories(sub);
  if (!pg_base.empty()) {
    // pg_base names a server; each round gets its own database, made by the script's createdb.
    url = pg_base + "_" + side + std::to_string(round);
  }
  Fresh f;
  const auto parsed = korva::server::parse_db_url(url, sub);
  if (!parsed) throw std::runtime_error(parsed.error());
  f.db = open_db(*parsed);
  // The schema must exist before the brand, store, account and product inserts below.
  const auto applied = korva::server::migrate(*f.db);
  if (!applied) throw std::runtime_error(applied.error());
  soci::session sql(f.db->pool());
  const long long now = 1'750'000'000;
  long long brand = 0;
  long long store = 0;
  sql << "INSERT INTO brands (name, created_at) VALUES ('bench', :t) RETURNING id", soci::use(now),
      soci::into(brand);
  sql << "INSERT INTO stores (brand_id, name, is_main, created_at, updated_at) VALUES (:b, "
         "'bench', 1, :c, :u) "
         "RETURNING id",
      soci::use(brand), soci::use(now), soci::use(now), soci::into(store);
  long long account = 0;
  sql << "INSERT INTO accounts (store_id, name, created_at, updated_at) VALUES (:s, 'bench', :c, "
         ":u) RETURNING id",
      soci::use(store), soci::use(now), soci::use(now), soci::into(account);
  long long wash = 0;
  long long wax = 0;
  // The two products carry the names used in the counts cell "洗车:3;打蜡:2", so the import can
  // resolve that cell against them.
  sql << "INSERT INTO products (store_id, type, name, created_at, updated_at) VALUES (:s, 2, "
         "'洗车', :c, :u) "
         "RETURNING id",
      soci::use(store), soci::use(now), soci::use(now), soci::into(wash);
  sql << "INSERT INTO products (store_id, type, name, created_at, updated_at) VALUES (:s, 2, "
         "'打蜡', :c, :u) "
         "RETURNING id",
      soci::use(store), soci::use(now), soci::use(now), soci::into(wax);
  f.store = TrustedScopes::store(store, brand);
  f.account = account;
  f.wash = wash;
  f.wax = wax;
  return f;
}

// The same rows as plain SQL in one transaction: member rows with their search keys, the
// balance movement and the count card (with its card movements) of the rows that have them. No
// reading, no checks.
void plain_insert(Fresh& f, const wb::Rows& rows) {
  // soci::use binds the locals by reference, so each execute reads whatever they hold at that
  // moment; the loop therefore assigns the locals first and then executes.
  soci::session sql(f.db->pool());
  WriteTx tx(sql, f.db->dialect());
  const long long brand = f.store.brand_id();
  const long long store = f.store.store_id();
  const long long now = 1'750'000'000;
  std::string name, mobile, number, number_key, number_rev, mobile_rev, birthday, remark, token;
  int gender = 0;
  long long balance = 0;
  long long id = 0;
  // Prepared once and executed per row; RETURNING fills id, which the later statements bind for
  // the same member.
  soci::statement member_insert =
      (sql.prepare
           << "INSERT INTO members (brand_id, store_id, name, gender, number, number_key, "
              "number_rev, mobile, "
              "mobile_rev, birthday, balance_cents, remark, bind_token, created_at, updated_at) "
              "VALUES "
              "(:b, :s, :n, :g, :num, :nk, :nr, :m, :mr, :bd, :bal, :r, :tok, :c, :u) RETURNING id",
       soci::use(brand), soci::use(store), soci::use(name), soci::use(gender), soci::use(number),
       soci::use(number_key), soci::use(number_rev), soci::use(mobile), soci::use(mobile_rev),
       soci::use(birthday), soci::use(balance), soci::use(remark), soci::use(token), soci::use(now),
       soci::use(now), soci::into(id));
  // amount and balance_after both bind balance, as a new member's opening balance equals its
  // single movement.
  soci::statement movement_insert =
      (sql.prepare << "INSERT INTO member_balance_movements (brand_id, member_id, store_id, kind, "
                      "amount_cents, "
                      "balance_after_cents, source_type, operator_id, remark, created_at) VALUES "
                      "(:b, :m, :s, 'manual', :a, :after, 'import', :op, '导入期初余额', :t)",
       soci::use(brand), soci::use(id), soci::use(store), soci::use(balance), soci::use(balance),
       soci::use(f.account), soci::use(now));
  long long card = 0;
  soci::statement card_insert = (sql.prepare << "INSERT INTO member_cards (brand_id, member_id, "
                                                "store_id, name, type, valid_type, source, "
                                                "created_at, updated_at) VALUES (:b, :m, :s, "
                                                "'导入次卡', 1, 1, 'import', :c, :u) RETURNING id",
                                 soci::use(brand), soci::use(id), soci::use(store), soci::use(now),
                                 soci::use(now), soci::into(card));
  long long product = 0;
  long long count = 0;
  long long item_id = 0;
  // Named binds let count feed both origin_number and current_number from one variable.
  soci::statement item_insert =
      (sql.prepare
           << "INSERT INTO member_card_items (member_card_id, member_id, brand_id, product_id, "
              "number_type, origin_number, current_number) VALUES (:c, :m, :b, :p, 1, :o, :n) "
              "RETURNING id",
       soci::use(card, "c"), soci::use(id, "m"), soci::use(brand, "b"), soci::use(product, "p"),
       soci::use(count, "o"), soci::use(count, "n"), soci::into(item_id));
  soci::statement count_insert =
      (sql.prepare << "INSERT INTO member_card_movements (brand_id, member_id, member_card_id, "
                      "member_card_item_id, store_id, kind, amount, number_after, source_type, "
                      "operator_id, created_at) VALUES (:b, :m, :c, :i, :s, 'issue', :a, :after, "
                      "'import', :op, :t)",
       soci::use(brand, "b"), soci::use(id, "m"), soci::use(card, "c"), soci::use(item_id, "i"),
       soci::use(store, "s"), soci::use(count, "a"), soci::use(count, "after"),
       soci::use(f.account, "op"), soci::use(now, "t"));
  for (const auto& row : rows) {
    name = std::get<std::string>(row[0]);
    mobile = std::get<std::string>(row[1]);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
    gender = std::get<std::string>(row[2]) == "男" ? 1 : 2;
    number = std::get<std::string>(row[3]);
    number_key = member::upper_ascii(number);
    number_rev = member::reverse_utf8(number_key);
    mobile_rev = member::reverse_utf8(mobile);
    birthday = std::get<std::string>(row[5]);
    // The sheet holds yuan, stored as cents: 434 becomes 43,400. An empty cell gives 0, and then
    // no balance movement is written.
    balance = std::holds_alternative<wb::Number>(row[6])
                  ? static_cast<long long>(std::get<wb::Number>(row[6]).value * 100)
                  : 0;
    remark = std::get<std::string>(row[8]);
    token = korva::server::random_hex(16);
    member_insert.execute(true);
    member_insert.fetch();
    if (balance > 0) movement_insert.execute(true);
    // The counts text is not parsed; any non-empty cell gets wash 3 and wax 2, the only content
    // import_data writes there.
    if (!std::get<std::string>(row[7]).empty()) {
      card_insert.execute(true);
      card_insert.fetch();
      for (const auto& [item, uses] : {std::pair{f.wash, 3LL}, std::pair{f.wax, 2LL}}) {
        // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
        product = item;
        // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
        count = uses;
        item_insert.execute(true);
        item_insert.fetch();
        count_insert.execute(true);
      }
    }
  }
  tx.commit();
}

int import_bench(const std::string& pg_base, int row_count, int rounds) {
  korva::server::crypto_init();
  // The process id in the directory name keeps concurrent runs from sharing files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("korva-member-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto data = import_data(row_count);
  std::printf("workbook of %d rows: %zu bytes\n", row_count, data.workbook.size());
  std::vector<double> imports;
  std::vector<double> plains;
  int status = 0;
  for (int round = 0; round < rounds; ++round) {
    // Two fresh databases per round, so neither side meets rows written by the other or by earlier
    // rounds.
    auto a = fresh_db(dir, pg_base, round, "import");
    auto b = fresh_db(dir, pg_base, round, "plain");
    // Alternate which side runs first so neither always meets a warmer machine.
    const auto measure_import = [&] {
      soci::session sql(a.db->pool());
      const auto started = Clock::now();
      // The limit is the import's row cap plus one for the header row; reading the workbook is
      // inside the timed span, as it is part of the import.
      const auto sheet =
          member::read_first_sheet(data.workbook, {.max_rows = member::kMaxImportRows + 1});
      if (!sheet || !member::header_matches(sheet->rows.front()))
        throw std::runtime_error("workbook unreadable");
      // Drops the header row; the import gets only data rows.
      const std::vector<member::XlsxRow> rows(sheet->rows.begin() + 1, sheet->rows.end());
      const auto result =
          member::import_members(sql, a.db->dialect(), a.store, a.account, rows, 1'750'000'000);
      imports.push_back(seconds_since(started));
      // Every row is valid and new, so creating fewer than row_count marks the run as failed,
      // while its time is still recorded.
      if (result.created != row_count) {
        std::fprintf(stderr, "import created %lld of %d rows\n",
                     static_cast<long long>(result.created), row_count);
        for (const auto& failure : result.failures)
          std::fprintf(stderr, "  row %lld: %s\n", static_cast<long long>(failure.row),
                       failure.reason.c_str());
        status = 1;
      }
    };
    const auto measure_plain = [&] {
      const auto started = Clock::now();
      plain_insert(b, data.rows);
      plains.push_back(seconds_since(started));
    };
    // Even rounds time the import first, odd rounds the plain inserts.
    if (round % 2 == 0) {
      measure_import();
      measure_plain();
    } else {
      measure_plain();
      measure_import();
    }
    std::printf("round %d: import %.3f s, plain SQL %.3f s\n", round + 1, imports.back(),
                plains.back());
  }
  // Medians resist a single slow round; the ratio is import over plain, so 2.0 s against 0.5 s
  // prints 4.00.
  const double import_median = median(imports);
  const double plain_median = median(plains);
  std::printf(
      "\n%d rows, median of %d rounds: import %.3f s (%.0f rows/s), plain SQL %.3f s, ratio %.2f\n",
      row_count, rounds, import_median, row_count / import_median, plain_median,
      import_median / plain_median);
  std::filesystem::remove_all(dir);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"member area benchmarks"};
  // Exactly one subcommand is required; when it is not list, the import benchmark runs.
  app.require_subcommand(1);
  std::string server;
  std::string db_url;
  int members = 1'000'000;
  int rounds = 300;
  auto* list_cmd = app.add_subcommand("list", "member/list searches over a large brand");
  list_cmd->add_option("--server", server, "korva-server binary")->required();
  list_cmd->add_option("--db", db_url,
                       "postgresql://… (default: SQLite in a temporary data directory)");
  list_cmd->add_option("--members", members, "members of the brand");
  list_cmd->add_option("--rounds", rounds, "measured rounds per search");

  std::string pg_base;
  int rows = 5000;
  int import_rounds = 5;
  auto* import_cmd = app.add_subcommand("import", "the import against plain SQL inserts");
  import_cmd->add_option(
      "--db-prefix", pg_base,
      "postgresql://…/NAME: round databases NAME_import<r> and NAME_plain<r> (default: SQLite)");
  import_cmd->add_option("--rows", rows, "rows of the workbook");
  import_cmd->add_option("--rounds", import_rounds, "rounds");
  // Returns from main on a parse error or on --help, before any benchmark starts.
  CLI11_PARSE(app, argc, argv);
  try {
    if (*list_cmd) return list_bench(server, db_url, members, rounds);
    return import_bench(pg_base, rows, import_rounds);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
