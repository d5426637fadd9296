#pragma once
// Builds small zip archives in memory for tests and fuzz seeds, with full control over
// entry names (NUL bytes, "..", absolute paths), compression method, flags and CRC.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::hotupdate::testing {

struct ZipEntry {
  std::string name{};
  std::string content{};
  bool deflate = false;
  std::uint16_t method_override = 0xFFFF;  // e.g. 99 for an unsupported method
  bool encrypted_flag = false;
  bool corrupt_crc = false;
  // The uncompressed size written in both headers instead of the content's real size.
  std::optional<std::uint32_t> stated_size{};
};

class ZipBuilder {
 public:
  ZipBuilder& file(std::string name, std::string content, bool deflate = false);
  ZipBuilder& dir(std::string name);  // the name should end with "/"
  ZipBuilder& entry(ZipEntry entry_plan);
  [[nodiscard]] std::string build() const;

 private:
  std::vector<ZipEntry> entries_;
};

}  // namespace korva::hotupdate::testing
