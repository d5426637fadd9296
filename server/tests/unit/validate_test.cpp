// Shared rules of several forms: links a record may store.
#include "core/validate.hpp"

#include <gtest/gtest.h>

namespace korva::server {
namespace {

TEST(LinkUrl, HttpAddressesAndPathsOnThisServerOnly) {
  // Accepted: lowercase http or https with a host, or a path that starts with a single slash (even
  // "/"). A space inside is allowed. Refused: protocol-relative forms, any backslash, CR, LF, NUL
  // or DEL, other schemes, uppercase schemes, an empty host, and relative paths.
  const struct {
    std::string url;
    bool ok;
  } cases[] = {
      {"https://img.example/a.png", true},
      {"http://img.example:8080/a.png?x=1#y", true},
      {"/uploads/1/202501/a.png", true},
      {"https://img.example/a b.png", true},
      {"", false},
      {"/", true},
      {"//img.example/a.png", false},
      {"/\\img.example/a.png", false},
      {"/\\/img.example/a.png", false},
      {"\\\\img.example/a.png", false},
      {"https://img.example\\@other.example/a.png", false},
      {"/uploads/1/a\\b.png", false},
      {"https:///img.example/a.png", false},
      {"https://", false},
      {"/uploads/a.png\r\nSet-Cookie: x", false},
      {std::string("/uploads/a\0.png", 15), false},
      {"/uploads/a\x7f.png", false},
      {"javascript:alert(1)", false},
      {"data:image/png;base64,AAAA", false},
      {"ftp://img.example/a.png", false},
      {"HTTPS://img.example/a.png", false},
      {"uploads/a.png", false},
  };
  // The NUL case is built with an explicit length of 15 so the embedded zero stays in the string.
  for (const auto& c : cases) EXPECT_EQ(is_link_url(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace korva::server
