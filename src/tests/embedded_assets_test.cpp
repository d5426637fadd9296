/*
 * Compares the asset table compiled into the test binary with the fixture folder on disk. Every
 * regular file must appear under "/" plus its relative path, byte for byte, with the MIME type
 * builtin_mime_for gives, and the table must hold nothing else. Other cases check lookup by exact
 * key, and that concurrent first reads and prewarm of a table with compressed entries return the
 * same bytes.
 */
#include "frontend/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "frontend/marker.hpp"
#include "frontend/mime.hpp"
#include "test_support.hpp"

namespace korva::frontend {
namespace {

// The test binary embeds src/tests/fixtures/app-assets.
const std::filesystem::path kFolder = KORVA_FIXTURE_ASSETS;

TEST(EmbeddedAssets, HoldsEveryFileOfTheFolderByteForByte) {
  const EmbeddedAssetTable& table = builtin_assets();
  std::vector<std::string> expected;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kFolder)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses "/" separators, so the key matches the table's form on any platform.
    const std::string key = "/" + std::filesystem::relative(entry.path(), kFolder).generic_string();
    expected.push_back(key);
    const auto asset = table.get(key);
    ASSERT_TRUE(asset) << key;
    const std::string bytes = testing::read_file(entry.path());
    EXPECT_EQ(std::string(asset->bytes.begin(), asset->bytes.end()), bytes) << key;
    EXPECT_EQ(asset->mime, builtin_mime_for(asset->bytes, key)) << key;
  }
  std::sort(expected.begin(), expected.end());
  // The list is sorted before comparing, so keys() must return the keys in sorted order.
  EXPECT_EQ(table.keys(), expected);
  EXPECT_EQ(table.size(), expected.size());
}

TEST(EmbeddedAssets, LooksUpExactKeysOnly) {
  const EmbeddedAssetTable& table = builtin_assets();
  EXPECT_TRUE(table.get("/assets/a b.js"));
  // Lookup does no normalisation: no percent-decoding, case folding, trailing-slash stripping or
  // "/" to index fallback.
  for (const char* key : {"", "/", "index.html", "/INDEX.HTML", "/assets/a%20b.js", "/assets",
                          "/assets/", "/index.html/", "/zzz"}) {
    EXPECT_FALSE(table.get(key)) << key;
  }
}

TEST(EmbeddedAssets, KnowsItsTypesAndVersion) {
  const EmbeddedAssetTable& table = builtin_assets();
  EXPECT_EQ(table.get("/assets/logo.png")->mime, "image/png");
  EXPECT_EQ(table.get("/assets/beep.wav")->mime, "audio/x-wav");
  EXPECT_EQ(table.get("/index.html")->mime, "text/html");
  EXPECT_EQ(table.get("/assets/app.js")->mime, "text/javascript");
  EXPECT_EQ(read_builtin_version(table), "202612081617");
}

}  // namespace
}  // namespace korva::frontend

namespace korva::frontend {
namespace {

TEST(EmbeddedAssets, CompressedEntriesDecodeOnceForAllThreads) {
  const EmbeddedAssetTable& shared = builtin_assets();
  bool any_compressed = false;
  for (const auto& entry : shared.entries()) any_compressed = any_compressed || entry.brotli;
  ASSERT_TRUE(any_compressed) << "the fixture should hold at least one compressed entry";

  // A new table over the same entries and blob starts with nothing decoded, so the eight threads
  // below race on the first read of one asset.
  const EmbeddedAssetTable fresh(shared.entries(), shared.blob());
  const std::string expected = testing::read_file(kFolder / "assets" / "chunk.js");
  std::vector<std::thread> threads;
  threads.reserve(8);
  std::atomic<int> good{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      const auto asset = fresh.get("/assets/chunk.js");
      if (asset && std::string(asset->bytes.begin(), asset->bytes.end()) == expected) ++good;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 8);

  const EmbeddedAssetTable warmed(shared.entries(), shared.blob());
  warmed.prewarm();
  // After prewarm, every key must return the same bytes as the shared table.
  for (const auto& key : warmed.keys()) EXPECT_EQ(warmed.get(key)->bytes, shared.get(key)->bytes);
}

}  // namespace
}  // namespace korva::frontend
