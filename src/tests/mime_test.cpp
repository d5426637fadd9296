/*
 * Tests MIME selection for two kinds of asset: hot files typed by name only, and built-in table
 * entries typed by content first and then by name. extension_of takes the text after the last dot
 * of the last path component. hot_mime_for tries its own rows, then a common table ignoring case,
 * and otherwise answers kOctetStream. sniff_mime recognises leading byte signatures and gives
 * nullopt when it cannot tell. builtin_mime_for prefers a sniffed type except for svg names and
 * text signatures, then uses a small extension table in which an unknown extension means text/html
 * and no extension means octet-stream.
 */
#include "frontend/mime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::frontend {
namespace {

// Copies the characters as unsigned bytes. A string_view made from a literal stops at the first
// NUL, so cases needing NUL bytes pass a std::string with an explicit length.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Extension, IsTheTextAfterTheLastDotOfTheLastComponent) {
  EXPECT_EQ(extension_of("assets/app.87874a6b.js"), "js");
  EXPECT_EQ(extension_of("index.html"), "html");
  // The dot sits in a directory name, and the last component "trade" has none.
  EXPECT_EQ(extension_of("a.b/trade"), std::nullopt);
  // A leading dot marks a hidden name, not an extension.
  EXPECT_EQ(extension_of(".hidden"), std::nullopt);
  EXPECT_EQ(extension_of("dir/.hidden"), std::nullopt);
  // A trailing dot gives an empty extension, which is distinct from no extension at all.
  EXPECT_EQ(extension_of("name."), "");
  EXPECT_EQ(extension_of("trade"), std::nullopt);
}

TEST(HotMime, UsesTheInterfaceRowsFirst) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"index.html", "text/html"},
      {"a.htm", "text/html"},
      {"assets/app.js", "text/javascript"},
      {"assets/worker.mjs", "application/javascript"},
      {"assets/app.css", "text/css"},
      {"version.json", "application/json"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"logo.svg", "image/svg+xml"},
      {"logo.png", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"a.webp", "image/webp"},
      {"favicon.ico", "image/x-icon"},
      {"assets/notice.wav", "audio/wav"},
      {"a.mp3", "audio/mpeg"},
      {"f.woff", "application/font-woff"},
      {"f.woff2", "font/woff2"},
      {"f.ttf", "font/ttf"},
      {"readme.txt", "text/plain"},
      {"app.js.map", "text/plain"},
      {"m.wasm", "application/wasm"},
  };
  // "app.js.map" shows that only the last extension counts: it is typed as map, not js.
  for (const auto& [name, type] : rows) EXPECT_EQ(hot_mime_for(name), type) << name;
}

TEST(HotMime, FallsBackToTheCommonTableIgnoringCase) {
  EXPECT_EQ(hot_mime_for("doc.pdf"), "application/pdf");
  EXPECT_EQ(hot_mime_for("LOGO.PNG"), "image/png");
  EXPECT_EQ(hot_mime_for("App.JS"), "text/javascript");
  EXPECT_EQ(hot_mime_for("data.CSV"), "text/csv");
  EXPECT_EQ(hot_mime_for("clip.mp4"), "video/mp4");
}

TEST(HotMime, OctetStreamWhenTheExtensionTellsNothing) {
  // "file.unknownext" has no row anywhere, and "x.\xFF\xFE" has an extension that matches no row.
  for (const char* name : {"trade", "name.", ".hidden", "file.unknownext", "x.\xFF\xFE"}) {
    EXPECT_EQ(hot_mime_for(name), kOctetStream) << name;
  }
}

TEST(Sniff, RecognisesCommonSignatures) {
  EXPECT_EQ(sniff_mime(bytes("\x89PNG\r\n\x1A\n rest")), "image/png");
  EXPECT_EQ(sniff_mime(bytes("\xFF\xD8\xFF\xE0")), "image/jpeg");
  EXPECT_EQ(sniff_mime(bytes("GIF89a...")), "image/gif");
  // Both RIFF cases share the first eight bytes; the form type at bytes 8 to 11 decides between
  // wav and webp. Sniffing gives audio/x-wav, unlike the hot rows' audio/wav.
  EXPECT_EQ(sniff_mime(bytes(std::string("RIFF\x24\0\0\0WAVEfmt ", 16))), "audio/x-wav");
  EXPECT_EQ(sniff_mime(bytes(std::string("RIFF\x24\0\0\0WEBPVP8 ", 16))), "image/webp");
  EXPECT_EQ(sniff_mime(bytes("wOF2....")), "font/woff2");
  EXPECT_EQ(sniff_mime(bytes("ID3\x03")), "audio/mpeg");
  EXPECT_EQ(sniff_mime(bytes(std::string("\0\0\0\x20"
                                         "ftypisom",
                                         12))),
            "video/mp4");
  // A UTF-8 byte order mark gives text/plain, which builtin_mime_for then overrides by name.
  EXPECT_EQ(sniff_mime(bytes("\xEF\xBB\xBFhello")), "text/plain");
  EXPECT_EQ(sniff_mime(bytes("console.log(1)")), std::nullopt);
  EXPECT_EQ(sniff_mime(bytes("")), std::nullopt);
  // Four bytes hold no form type, so RIFF alone cannot be classed.
  EXPECT_EQ(sniff_mime(bytes("RIFF")), std::nullopt);  // too short to say
}

TEST(BuiltinMime, SignatureFirstThenTheBuiltinExtensionRows) {
  const auto png = bytes("\x89PNG\r\n\x1A\n");
  const auto text = bytes("body{}");
  const auto bom = bytes(
      "\xEF\xBB\xBF"
      "a,b");
  EXPECT_EQ(builtin_mime_for(png, "/assets/logo.png"), "image/png");
  EXPECT_EQ(builtin_mime_for(png, "/assets/logo.js"), "image/png");  // content wins
  EXPECT_EQ(builtin_mime_for(png, "/logo.svg"), "image/svg+xml");    // never sniffed
  EXPECT_EQ(builtin_mime_for(bom, "/data.csv"), "text/csv");         // text signature: name
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"/x.bin", "application/octet-stream"},
      {"/x.css", "text/css"},
      {"/x.csv", "text/csv"},
      {"/index.html", "text/html"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/x.js", "text/javascript"},
      {"/x.mjs", "text/javascript"},
      {"/version.json", "application/json"},
      {"/x.jsonld", "application/ld+json"},
      {"/x.mp4", "video/mp4"},
      {"/x.rtf", "application/rtf"},
      {"/x.svg", "image/svg+xml"},
      {"/x.txt", "text/plain"},
      // Any other extension is served as HTML; no extension as bytes.
      {"/manifest.webmanifest", "text/html"},
      {"/x.woff2", "text/html"},
      {"/LICENSE", "application/octet-stream"},
  };
  // The body "body{}" matches no signature, so each expectation here comes from the name rules
  // alone.
  for (const auto& [name, type] : rows) EXPECT_EQ(builtin_mime_for(text, name), type) << name;
}

}  // namespace
}  // namespace korva::frontend
