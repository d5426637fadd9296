// Installs a package and, when KORVA_TEST_CRASH_AT names an install step, ends the process
// abruptly (_exit, no clean-up) the moment the install reaches it. Used by the fault tests.
//
//   korva_hotupdate_install_child <root> <version> <package.zip>
//   KORVA_TEST_CRASH_AT = entry_written:<n> | staged | switched | marked
// Exit status: 0 installed, 1 the install failed, 86 stopped at the crash point.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "hotupdate/install.hpp"

namespace {

constexpr int kCrashed = 86;

const char* step_name(korva::hotupdate::InstallStep step) {
  using korva::hotupdate::InstallStep;
  switch (step) {
    case InstallStep::entry_written:
      return "entry_written";
    case InstallStep::staged:
      return "staged";
    case InstallStep::switched:
      return "switched";
    case InstallStep::marked:
      return "marked";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: korva_hotupdate_install_child <root> <version> <package.zip>\n", stderr);
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const char* crash_env = std::getenv("KORVA_TEST_CRASH_AT");
  const std::string crash_at = crash_env != nullptr ? crash_env : "";
  int entries = 0;
  const auto observer = [&](korva::hotupdate::InstallStep step) {
    std::string here = step_name(step);
    if (step == korva::hotupdate::InstallStep::entry_written) {
      here += ":" + std::to_string(++entries);
    }
    if (here == crash_at) ::_exit(kCrashed);
  };
  const auto installed = korva::hotupdate::install_package(argv[1], argv[2], bytes, observer);
  if (!installed) {
    std::fprintf(stderr, "%s\n", installed.error().c_str());
    return 1;
  }
  return 0;
}
