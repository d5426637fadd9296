/*
 * Checks the frontend text helpers: UTF-8 validation, a lossy conversion that swaps ill-formed
 * input for replacement sequences, and percent decoding that leaves malformed escapes as literal
 * text.
 */
#include "frontend/text.hpp"

#include <gtest/gtest.h>

namespace korva::frontend {
namespace {

TEST(Utf8, AcceptsWellFormedAndRejectsIllFormed) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("index.html"));
  EXPECT_TRUE(is_valid_utf8("柯沃掌柜"));
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xFF"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE6\x9F"));          // cut short
}

TEST(Utf8, LossyReplacesEachBadSequenceOnce) {
  EXPECT_EQ(to_utf8_lossy("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A cut-short but valid prefix counts as one bad sequence, while each byte of the overlong pair
  // below is replaced on its own, giving two replacements.
  EXPECT_EQ(to_utf8_lossy("\xE6\x9F"), "\xEF\xBF\xBD");  // one maximal prefix
  EXPECT_EQ(to_utf8_lossy("\xE6\x9F"
                          "x"),
            "\xEF\xBF\xBD"
            "x");
  EXPECT_EQ(to_utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("柯沃"), "柯沃");
}

TEST(PercentDecode, DecodesValidEscapesOnly) {
  EXPECT_EQ(percent_decode("a%20b.js"), "a b.js");
  EXPECT_EQ(percent_decode("%E6%9F%AF"), "柯");
  EXPECT_EQ(percent_decode("%2e%2E"), "..");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  // A percent not followed by two hex digits is copied as is and scanning resumes at the next
  // character, so here the first percent stays and "%41" decodes.
  EXPECT_EQ(percent_decode("%%41"), "%A");
  // An escaped NUL decodes to a real zero byte rather than ending the string.
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

}  // namespace
}  // namespace korva::frontend
