// Backup and restore through the command line against a running server: a backup taken
// while two clients keep selling is one consistent snapshot (every ledger sums to its
// figure, every order has its stock movements), restores into a fresh data directory with
// the uploads, refuses to replace data unless forced (keeping the old files aside), and the
// server reads the restored store back. PostgreSQL is backed up with pg_dump: the command
// says so and changes nothing.
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.hpp"

namespace korva::apitest {
namespace {

namespace fs = std::filesystem;

// The explicit length of 43 is needed because the bytes contain zeros: built from the literal
// alone, the string would stop at the first zero byte. The same bytes are uploaded and later
// compared byte for byte after restore and when served.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

// The whole file is read through rdbuf in binary mode, so bytes are not translated. A file that
// cannot be opened yields an empty string, which fails the comparison instead of throwing.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each test gets an administrator token and a private scratch folder, plus helpers to create
// products, sales and uploads and to query a SQLite file directly.
class BackupApi : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    admin_ = login_as_admin();
    // The folder name joins the process id and the fixture's address, so concurrent test processes
    // do not share it. remove_all first clears whatever a previous run left under the same name.
    work_ = fs::temp_directory_path() / ("korva-backup-test-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  // The error_code overload keeps a failed cleanup from throwing inside TearDown; the base
  // TearDown runs last.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work_, ec);
    ApiTest::TearDown();
  }

  // Creates a product of type 1 with the given stock and returns its id.
  std::int64_t product(const std::string& name, std::int64_t stock) {
    const auto answer =
        post("/api/store/product/form",
             {{"type", 1}, {"name", name}, {"price", "9.90"}, {"stock", stock}}, admin_);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"]["id"].get<std::int64_t>();
  }

  // Builds a submitted cash sale of `number` units of product `id`, with no coupon, points, images
  // or staff.
  static nlohmann::json sale(std::int64_t id, std::int64_t number) {
    return {{"member", {{"name", "散客"}, {"mobile", "-"}, {"balance", 0}}},
            {"payment", {{"id", 1}, {"name", "现金"}}},
            {"products",
             {{{"id", id},
               {"number", number},
               {"staffs", nlohmann::json::array()},
               {"is_custom_price", false},
               {"price", 0}}}},
            {"submit", true},
            {"use_integral", 0},
            {"change_give", 0},
            {"coupon_id", 0},
            {"images", nlohmann::json::array()},
            {"remark", ""}};
  }

  // The returned data is the served path, starting with "/". The tests fetch it as is, and join it
  // under a data directory after dropping that first character.
  std::string upload_picture() {
    const auto uploaded = http().upload("/api/store/upload", "file", "logo.gif", kGif, admin_);
    EXPECT_EQ(uploaded.json()["code"], 0) << uploaded.body;
    return uploaded.json()["data"].get<std::string>();
  }

  // Each call opens its own session on the file, separate from the server. timeout=10 waits up to
  // ten seconds on locks the live server holds instead of failing at once. A NULL result, such as
  // MAX over no rows, becomes 0.
  static long long scalar(const fs::path& db, const std::string& query) {
    soci::session sql(*soci::factory_sqlite3(), "db=" + db.string() + " timeout=10");
    long long value = 0;
    soci::indicator ind = soci::i_ok;
    sql << query, soci::into(value, ind);
    return ind == soci::i_null ? 0 : value;
  }

  std::string admin_;
  fs::path work_;
};

TEST_F(BackupApi, BackupWhileSellingRestoresOneConsistentSnapshot) {
  // On PostgreSQL both backup and restore exit with status 2. The backup must point to pg_dump and
  // must write no archive.
  if (server_.postgres()) {
    const auto said = server_.run_cli({"backup", "--to", (work_ / "pg.zip").string()}, {}, 2);
    EXPECT_NE(said.find("pg_dump"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(work_ / "pg.zip"));
    server_.run_cli({"restore", "--from", (work_ / "pg.zip").string()}, {}, 2);
    return;
  }
  // A stock of 100000 each keeps two tills selling 1 to 3 units per sale from running out for the
  // length of the test.
  const std::vector<std::int64_t> goods = {product("机油", 100000), product("雨刷", 100000)};
  const auto picture = upload_picture();

  // Two tills sell while the backup is taken.
  std::atomic<bool> stop{false};
  // sold is atomic because both till threads increment it while the main thread polls it.
  std::atomic<int> sold{0};
  std::vector<std::thread> tills;
  for (int till = 0; till < 2; ++till) {
    // The lambda captures everything by reference and the till number by value. Each thread builds
    // its own HttpClient, so no client is shared between threads.
    tills.emplace_back([&, till] {
      const HttpClient client(server_.base());
      for (int i = 0; !stop; ++i) {
        // The tills alternate products and start on different ones, and quantities cycle 1, 2, 3.
        // For example, i=4 on till 1 gives goods[(4+1)%2] = goods[1] with 1+4%3 = 2 units.
        const auto body = sale(goods[static_cast<std::size_t>((i + till) % 2)], 1 + i % 3);
        const auto answer = client.send(
            "POST", "/api/store/deal/normal", body.dump(),
            {"Content-Type: application/json", "Expect:", "Authorization: Bearer " + admin_});
        // Only a 200 with code 0 counts as a sale; failed attempts are neither asserted nor
        // retried.
        if (answer.status == 200 && answer.json()["code"] == 0) ++sold;
      }
    });
  }
  // Polls every 5 ms for up to 60 s and reports whether the count was reached, leaving the caller
  // to decide whether that is fatal.
  const auto wait_for = [&](int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sold < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sold >= count;
  };
  // At least 20 sales happen before the backup, so the snapshot is taken mid-traffic.
  ASSERT_TRUE(wait_for(20));
  const auto live_db = server_.data_dir() / "korva.db";
  // The order counts taken just before and just after the backup bound the count that the snapshot
  // can hold.
  const auto before = scalar(live_db, "SELECT COUNT(*) FROM orders");
  const auto archive = work_ / "shop.zip";
  const auto said = server_.run_cli({"backup", "--to", archive.string()});
  EXPECT_NE(said.find("备份完成"), std::string::npos) << said;
  const auto after = scalar(live_db, "SELECT COUNT(*) FROM orders");
  // Ten more sales after the backup make the live order count strictly greater than the restored
  // one. The result is not asserted.
  const int sold_at_backup = sold;
  wait_for(sold_at_backup + 10);
  stop = true;
  for (auto& till : tills) till.join();
  ASSERT_TRUE(fs::exists(archive));
  // The archive must not be readable by the file's group.
  EXPECT_EQ(fs::status(archive).permissions() & fs::perms::group_read, fs::perms::none);
  // No leftover .part files for the archive or its database may remain after the backup.
  EXPECT_FALSE(fs::exists(work_ / "shop.zip.part"));
  EXPECT_FALSE(fs::exists(work_ / "shop.zip.db.part"));

  // Restored into a fresh folder: one snapshot between the counts around the backup.
  const auto fresh = work_ / "fresh";
  // The target folder does not exist yet; the restore creates it and reports that the data check
  // passed.
  const auto restored = server_.run_cli_as_given(
      {"restore", "--from", archive.string(), "--data-dir", fresh.string()});
  EXPECT_NE(restored.find("数据检查通过"), std::string::npos) << restored;
  const auto db = fresh / "korva.db";
  const auto orders = scalar(db, "SELECT COUNT(*) FROM orders");
  EXPECT_GE(orders, before);
  EXPECT_LE(orders, after);
  EXPECT_LT(orders, scalar(live_db, "SELECT COUNT(*) FROM orders"));
  // Every order came with its lines, stock and sales movements: nothing torn.
  EXPECT_EQ(scalar(db, "SELECT COALESCE(SUM(number), 0) FROM order_lines"),
            scalar(db,
                   "SELECT COALESCE(SUM(quantity), 0) FROM stock_movements WHERE direction = "
                   "'out'"));
  // Order-line quantities must equal both the outgoing stock movements and the products' sales
  // counts. An order caught without its movements would break the sums. The following check
  // requires every order to have at least one line.
  EXPECT_EQ(scalar(db, "SELECT COALESCE(SUM(number), 0) FROM order_lines"),
            scalar(db, "SELECT COALESCE(SUM(sales_count), 0) FROM products"));
  EXPECT_EQ(scalar(db,
                   "SELECT COUNT(*) FROM orders o WHERE NOT EXISTS (SELECT 1 FROM order_lines "
                   "l WHERE l.order_id = o.id)"),
            0);
  // The restored orders are the live ones, row for row.
  EXPECT_EQ(scalar(db, "SELECT COALESCE(SUM(pay_cents), 0) FROM orders"),
            scalar(live_db, "SELECT COALESCE(SUM(pay_cents), 0) FROM orders WHERE id <= " +
                                std::to_string(scalar(db, "SELECT MAX(id) FROM orders"))));
  // The picture, byte for byte; nothing of the staging folder left.
  EXPECT_EQ(read_bytes(fresh / picture.substr(1)), kGif);
  // rfind(prefix, 0) == 0 is a starts-with test: no ".restore-" staging entry may be left in the
  // restored folder.
  for (const auto& entry : fs::directory_iterator(fresh))
    EXPECT_NE(entry.path().filename().string().rfind(".restore-", 0), 0u) << entry.path();
  // The standalone check command must also accept the restored folder.
  server_.run_cli_as_given({"check", "--data-dir", fresh.string()});
}

// One backup is taken, the shop then changes, and the backup is restored over the changed live
// data. A plain restore is refused, and a forced one replaces the data but keeps the replaced
// files aside.
TEST_F(BackupApi, RestoreReplacesDataOnlyWhenForcedAndTheServerReadsItBack) {
  if (server_.postgres()) GTEST_SKIP() << "PostgreSQL is restored with pg_restore";
  const auto oil = product("机油", 50);
  const auto picture = upload_picture();
  const auto archive = work_ / "monday.zip";
  server_.run_cli({"backup", "--to", archive.string()});
  // A second backup to the same name is refused, the first stays.
  server_.run_cli({"backup", "--to", archive.string()}, {}, 1);

  // Later that day: another product and a sale, then the shop goes back to the backup.
  product("雨刷", 5);
  const auto sold = post("/api/store/deal/normal", sale(oil, 4), admin_);
  ASSERT_EQ(sold["code"], 0) << sold.dump();

  // The restore over live data exits with status 1 and points to --force. The product count of 2
  // shows nothing was touched.
  const auto refused = server_.run_cli({"restore", "--from", archive.string()}, {}, 1);
  EXPECT_NE(refused.find("--force"), std::string::npos) << refused;
  const auto live_db = server_.data_dir() / "korva.db";
  EXPECT_EQ(scalar(live_db, "SELECT COUNT(*) FROM products"), 2);

  // The forced restore runs with the server stopped; the server is relaunched afterwards to read
  // the restored data.
  server_.stop();
  const auto forced = server_.run_cli({"restore", "--from", archive.string(), "--force"});
  EXPECT_NE(forced.find("数据检查通过"), std::string::npos) << forced;
  EXPECT_EQ(scalar(live_db, "SELECT COUNT(*) FROM products"), 1);
  // The replaced files are kept aside, with the sale.
  fs::path aside;
  // The replaced files sit in a before-restore- folder in the data directory; if several match,
  // the last one iterated wins.
  for (const auto& entry : fs::directory_iterator(server_.data_dir())) {
    if (entry.path().filename().string().rfind("before-restore-", 0) == 0) aside = entry.path();
  }
  ASSERT_FALSE(aside.empty());
  // The aside copy still holds the sale made after the backup and the uploaded picture.
  EXPECT_EQ(scalar(aside / "korva.db", "SELECT COUNT(*) FROM orders"), 1);
  EXPECT_TRUE(fs::exists(aside / picture.substr(1)));

  server_.relaunch();
  reconnect();
  // A new login is made against the relaunched server.
  admin_ = login_as_admin();
  const auto list = post("/api/store/product/list", {{"page", 1}, {"pageSize", 10}}, admin_);
  ASSERT_EQ(list["code"], 0) << list.dump();
  ASSERT_EQ(list["data"]["total"], 1);
  EXPECT_EQ(list["data"]["list"][0]["name"], "机油");
  // The stock is 50 again because the 4-unit sale came after the backup.
  EXPECT_EQ(list["data"]["list"][0]["stock"], 50);
  // The picture is served again from the restored uploads.
  const auto served = http().get(picture);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, kGif);
}

// Three dated archives and an unrelated file are present. With --keep 2 only the newest old
// archive and the new backup survive, and notes.txt is left alone.
TEST_F(BackupApi, DatedBackupsKeepTheNewestOnes) {
  if (server_.postgres()) GTEST_SKIP() << "PostgreSQL is backed up with pg_dump";
  const auto dir = work_ / "daily";
  fs::create_directories(dir);
  for (const char* old : {"korva-backup-20240101-030000.zip", "korva-backup-20240102-030000.zip",
                          "korva-backup-20240103-030000.zip"}) {
    std::ofstream(dir / old) << "old";
  }
  std::ofstream(dir / "notes.txt") << "not a backup";
  server_.run_cli({"backup", "--to-dir", dir.string(), "--keep", "2"});
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // After sorting, the surviving old archive comes first and the new backup second, because the
  // new name carries a later date; notes.txt sorts last.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "korva-backup-20240103-030000.zip");
  EXPECT_EQ(names[1].rfind("korva-backup-20", 0), 0u);
  EXPECT_NE(names[1], "korva-backup-20240103-030000.zip");
  EXPECT_EQ(names[2], "notes.txt");
  // The new one restores.
  server_.run_cli_as_given(
      {"restore", "--from", (dir / names[1]).string(), "--data-dir", (work_ / "r").string()});
}

}  // namespace
}  // namespace korva::apitest
