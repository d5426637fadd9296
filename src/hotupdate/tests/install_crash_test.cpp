// Fault tests: the install is stopped abruptly at each of its steps by a child process, and
// the next start must still find a complete interface on the hot-update root, the previous
// one or the new one, never a half-extracted folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "app/log.hpp"
#include "frontend/arbitration.hpp"
#include "frontend/asset_table.hpp"
#include "temp_dir.hpp"
#include "zip_builder.hpp"

namespace korva::hotupdate {
namespace {

using testing::read_file;
using testing::tree;
using testing::write_file;
using Files = std::map<std::string, std::string>;

constexpr int kCrashed = 86;

// A package: its files by path (index.html included).
Files package(const std::string& tag, int count) {
  Files files{{"index.html", "<p>" + tag + "</p>"}};
  for (int i = 0; i < count; ++i) {
    files["assets/" + tag + "-" + std::to_string(i) + ".js"] =
        std::string(1000 + i, static_cast<char>('a' + i % 26));
  }
  return files;
}

std::string zip_of(const Files& files) {
  testing::ZipBuilder zip;
  for (const auto& [name, content] : files) zip.file(name, content, true);
  return zip.build();
}

// Runs the install child; KORVA_TEST_CRASH_AT is set when `crash_at` is not empty.
int run_child(const std::filesystem::path& root, const std::string& version,
              const std::filesystem::path& zip, const std::string& crash_at) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("KORVA_TEST_CRASH_AT=")) env_text.emplace_back(*e);
  }
  if (!crash_at.empty()) env_text.push_back("KORVA_TEST_CRASH_AT=" + crash_at);
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = KORVA_INSTALL_CHILD;
  std::string root_arg = root.string();
  std::string version_arg = version;
  std::string zip_arg = zip.string();
  char* argv[] = {program.data(), root_arg.data(), version_arg.data(), zip_arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the next start serves: the version and, for a hot source, the files of its folder.
struct Served {
  std::string version;  // the built-in version when no hot source is chosen
  Files files;
};

class InstallCrashTest : public ::testing::Test {
 protected:
  InstallCrashTest() { builtin_.add("/version.json", R"({"version":"1.0.0"})"); }

  std::filesystem::path root() const { return dir_.path() / "frontend"; }

  void install(const std::string& version, const Files& files, const std::string& crash_at,
               int expected_status) {
    const auto zip = dir_.path() / ("pkg-" + version + ".zip");
    write_file(zip, zip_of(files));
    ASSERT_EQ(run_child(root(), version, zip, crash_at), expected_status) << crash_at;
  }

  Served next_start() {
    app::RecordingLog log;
    const auto choice = frontend::choose_source(builtin_, root(), log);
    if (!choice.active) return {choice.builtin_version, {}};
    Served served{choice.active->version, {}};
    for (const auto& path : tree(choice.active->dir)) {
      if (!path.ends_with("/")) served.files[path] = read_file(choice.active->dir / path);
    }
    return served;
  }

  // The files a package leaves in its folder: its own plus the generated version.json.
  static Files installed(const Files& files, const std::string& version) {
    Files out = files;
    out.emplace("version.json", "{\n  \"version\": \"" + version + "\"\n}");
    return out;
  }

  testing::TempDir dir_;
  frontend::MemoryAssetTable builtin_;
};

const std::vector<std::string> kCrashPoints = {"entry_written:1", "entry_written:20", "staged",
                                               "switched", "marked"};
// Points after which the new package is the one to serve.
bool marker_written(const std::string& point) { return point == "marked"; }

TEST_F(InstallCrashTest, UpgradeStoppedAtEveryStep) {
  const Files old_files = package("old", 10);
  const Files new_files = package("new", 40);
  for (const auto& point : kCrashPoints) {
    std::filesystem::remove_all(root());
    install("1.0.1", old_files, "", 0);
    install("1.0.2", new_files, point, kCrashed);
    const Served served = next_start();
    if (marker_written(point)) {
      EXPECT_EQ(served.version, "1.0.2") << point;
      EXPECT_EQ(served.files, installed(new_files, "1.0.2")) << point;
    } else {
      EXPECT_EQ(served.version, "1.0.1") << point;
      EXPECT_EQ(served.files, installed(old_files, "1.0.1")) << point;
    }
    // The next install of the new version clears what the stopped one left behind.
    install("1.0.2", new_files, "", 0);
    EXPECT_EQ(next_start().files, installed(new_files, "1.0.2")) << point;
    EXPECT_FALSE(std::filesystem::exists(root() / "1.0.2.tmp")) << point;
  }
}

TEST_F(InstallCrashTest, ReinstallOfTheServedVersionStoppedAtEveryStep) {
  const Files old_files = package("old", 10);
  const Files new_files = package("new", 40);
  for (const auto& point : kCrashPoints) {
    std::filesystem::remove_all(root());
    install("1.0.1", old_files, "", 0);
    install("1.0.1", new_files, point, kCrashed);
    const Served served = next_start();
    EXPECT_EQ(served.version, "1.0.1") << point;
    // Until the folders are exchanged the old files are served, afterwards the new ones.
    const bool switched = point == "switched" || point == "marked";
    EXPECT_EQ(served.files, installed(switched ? new_files : old_files, "1.0.1")) << point;
  }
}

TEST_F(InstallCrashTest, FirstInstallStoppedAtEveryStep) {
  const Files files = package("first", 30);
  for (const auto& point : kCrashPoints) {
    std::filesystem::remove_all(root());
    install("1.0.1", files, point, kCrashed);
    const Served served = next_start();
    if (marker_written(point)) {
      EXPECT_EQ(served.version, "1.0.1") << point;
      EXPECT_EQ(served.files, installed(files, "1.0.1")) << point;
    } else {
      EXPECT_EQ(served.version, "1.0.0") << point;  // the built-in interface
    }
  }
}

}  // namespace
}  // namespace korva::hotupdate
