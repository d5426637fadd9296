/*
 * Checks safe_entry_path against a table of entry names, and spot-checks names_directory,
 * status_text and the SHA-256 helpers. The table shows the rules: "." segments and doubled or
 * trailing slashes vanish, and ".." is kept while it stays inside. A name is refused when it
 * climbs above the start, is absolute, has a drive letter or holds a NUL. Backslash is an ordinary
 * character.
 */
#include "hotupdate/entry_path.hpp"

#include <gtest/gtest.h>

#include "hotupdate/http_status.hpp"
#include "hotupdate/sha256.hpp"

namespace korva::hotupdate {
namespace {

struct PathCase {
  std::string name;
  std::optional<std::string> expected;  // nothing: skipped
};

TEST(SafeEntryPath, Table) {
  // std::string("a\0b.txt", 7) keeps the embedded NUL, which a plain literal would end at.
  const PathCase cases[] = {
      {"index.html", "index.html"},
      {"assets/app.js", "assets/app.js"},
      {"./assets/./app.js", "assets/app.js"},
      {"assets//app.js", "assets/app.js"},
      {"assets/", "assets"},
      {"a/../b.txt", "a/../b.txt"},
      {"a/b/../../c", "a/b/../../c"},
      {"../evil.txt", std::nullopt},
      {"a/../../evil.txt", std::nullopt},
      {"./../evil.txt", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\windows\\x", std::nullopt},
      {"C:/x.txt", std::nullopt},
      {"c:x.txt", std::nullopt},
      {std::string("a\0b.txt", 7), std::nullopt},
      {"a\\..\\b.txt", "a\\..\\b.txt"},  // "\" is an ordinary character
      {"..\\evil.txt", "..\\evil.txt"},
      {"...", "..."},
      {".", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_entry_path(c.name), c.expected) << "name: " << c.name;
  }
}

TEST(SafeEntryPath, DirectoryNames) {
  EXPECT_TRUE(names_directory("assets/"));
  // A trailing backslash marks a directory here, though safe_entry_path does not treat backslash
  // as a separator.
  EXPECT_TRUE(names_directory("assets\\"));
  EXPECT_FALSE(names_directory("assets"));
}

TEST(StatusText, StandardAndUnknownCodes) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  // 599 has no standard phrase and gets a placeholder instead.
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(Sha256, DigestAndComparison) {
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(sha256_hex("abc"), abc);
  Sha256 streamed;
  streamed.update("a");
  streamed.update("bc");
  EXPECT_EQ(streamed.hex(), abc);

  std::string upper = abc;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(sha256_matches(upper, abc));
  EXPECT_TRUE(sha256_matches(abc, abc));
  // The length check and the lack of trimming make trailing white space, a shortened digest and
  // the empty string all fail.
  EXPECT_FALSE(sha256_matches(abc + " ", abc));
  EXPECT_FALSE(sha256_matches(abc + "\n", abc));
  EXPECT_FALSE(sha256_matches(" " + abc.substr(1), abc));
  EXPECT_FALSE(sha256_matches(abc.substr(0, 63), abc));
  EXPECT_FALSE(sha256_matches("", abc));
}

}  // namespace
}  // namespace korva::hotupdate
