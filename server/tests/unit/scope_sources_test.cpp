// Scopes come from the verified session. Code without one (the command line, tests,
// benchmarks, registration and the store switch) makes them through TrustedScopes; this check
// reads the server's sources and fails when any other file names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korva_source_dir.h"

namespace korva::server {
namespace {

bool may_mint(const std::string& path) {
  static const std::vector<std::string> files{"core/scope.hpp", "core/trusted_scopes.hpp",
                                              "areas/auth/accounts.cpp",
                                              "areas/store/store_repo.cpp"};
  for (const auto& file : files) {
    if (path == file) return true;
  }
  return path.rfind("cli/", 0) == 0 || path.rfind("bench/", 0) == 0 ||
         path.rfind("tests/", 0) == 0 || path.find("/tests/") != std::string::npos ||
         path.find("/bench/") != std::string::npos;
}

TEST(Scopes, OnlyTrustedPlacesMintScopes) {
  const std::filesystem::path root(KORVA_SERVER_SOURCE_DIR);
  std::vector<std::string> problems;
  std::size_t scanned = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp"))
      continue;
    const auto relative = path.lexically_relative(root).string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ++scanned;
    if (text.str().find("TrustedScopes") != std::string::npos && !may_mint(relative))
      problems.push_back("server/" + relative);
  }
  EXPECT_GT(scanned, 100u);
  std::string report;
  for (const auto& p : problems) report += "  " + p + "\n";
  EXPECT_TRUE(problems.empty())
      << "Handlers and repositories take their scope from the session (ctx.store(), "
         "ctx.brand()), never from TrustedScopes:\n"
      << report;
}

}  // namespace
}  // namespace korva::server
