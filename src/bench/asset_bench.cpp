// Serving every built-in asset once through the resolver, against reading the same files from
// disk. The built-in table is the one this binary embeds (dist-desktop/ or the placeholder);
// the folder it came from is the disk side.
//
//   korva-shell-asset-bench [rounds] [folder]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/env.hpp"
#include "app/log.hpp"
#include "frontend/embedded_assets.hpp"
#include "frontend/file_io.hpp"
#include "frontend/mime.hpp"
#include "frontend/resolver.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace korva;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Fn>
double time_ms(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A positive count from the command line, or `fallback` when the text is not a number.
int count_arg(const char* text, int fallback) {
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc{} || stop != end) return fallback;
  return std::max(1, value);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? count_arg(argv[1], 30) : 30;
  const std::filesystem::path folder = argc > 2 ? argv[2] : KORVA_BENCH_UI_DIR;

  const frontend::EmbeddedAssetTable& table = frontend::builtin_assets();
  const std::vector<std::string> keys = table.keys();
  std::size_t raw_bytes = 0;
  for (const auto& key : keys) raw_bytes += table.get(key)->bytes.size();

  app::NullLog log;
  app::MapEnvironment env;
  auto builtin_state = std::make_shared<frontend::FrontendState>("0", folder, table, std::nullopt);
  const frontend::Resolver builtin(builtin_state, log, env);
  // The same folder as a hot source: the resolver serving from disk.
  auto hot_state = std::make_shared<frontend::FrontendState>("0", folder.parent_path(), table,
                                                             frontend::HotSource{"bench", folder});
  const frontend::Resolver hot(hot_state, log, env);

  std::size_t sink = 0;
  // First pass of a fresh table: every compressed entry is decompressed on the way.
  std::vector<double> t_cold;
  for (int round = 0; round < rounds; ++round) {
    const frontend::EmbeddedAssetTable fresh(table.entries(), table.blob());
    auto state = std::make_shared<frontend::FrontendState>("0", folder, fresh, std::nullopt);
    const frontend::Resolver cold(state, log, env);
    t_cold.push_back(time_ms([&] {
      for (const auto& key : keys) sink += cold.resolve(key).body.size();
    }));
  }

  std::vector<double> t_builtin;
  std::vector<double> t_disk;
  std::vector<double> t_hot;
  for (int round = 0; round < rounds + 1; ++round) {
    const double b = time_ms([&] {
      for (const auto& key : keys) sink += builtin.resolve(key).body.size();
    });
    const double d = time_ms([&] {
      for (const auto& key : keys) {
        auto bytes = frontend::read_regular_file(folder / key.substr(1));
        sink += bytes ? bytes->size() + frontend::hot_mime_for(key).size() : 0;
      }
    });
    const double h = time_ms([&] {
      for (const auto& key : keys) sink += hot.resolve(key).body.size();
    });
    if (round == 0) continue;  // warm-up: page cache and allocator
    t_builtin.push_back(b);
    t_disk.push_back(d);
    t_hot.push_back(h);
  }

  const double b = median(t_builtin);
  const double d = median(t_disk);
  const double h = median(t_hot);
  std::printf("assets: %zu files, %.1f KiB, from %s\n", keys.size(),
              static_cast<double>(raw_bytes) / 1024.0, folder.c_str());
  const std::string heading = "median of " + std::to_string(rounds) + " rounds (every asset once)";
  std::printf("%-44s %10s\n", heading.c_str(), "ms");
  const double c = median(t_cold);
  std::printf("%-44s %10.3f\n", "built-in table, first pass (decompressing)", c);
  std::printf("%-44s %10.3f\n", "built-in table through the resolver", b);
  std::printf("%-44s %10.3f\n", "same files read from disk", d);
  std::printf("%-44s %10.3f\n", "same files through the resolver (hot source)", h);
  std::printf("ratio built-in / disk read: %.2f (goal <= 1.5)\n", b / d);
  std::printf("ratio built-in / hot source: %.2f\n", b / h);
  std::printf(
      "ratio first pass / disk read: %.2f (once per run; the shell decompresses in the "
      "background at start)\n",
      c / d);
  return sink == 0 ? 1 : 0;
}
