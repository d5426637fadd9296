/*
 * Serializes the planned entries into a zip archive in one pass. Each entry's local header and
 * data go to the output while its central directory record accumulates in a second buffer, which
 * is appended at the end and closed by the end record. Every field is written by hand, so sizes,
 * methods, flags and CRCs can contradict the data.
 */
#include "zip_builder.hpp"

#include <zlib.h>

#include <stdexcept>

namespace korva::hotupdate::testing {
namespace {

// Little-endian, as every zip header field is; only the low 16 bits of value are written.
void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Window bits of -15 produce raw deflate with no zlib header or trailer, which is what zip method
// 8 expects.
std::string raw_deflate(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound sizes the buffer so that one Z_FINISH call can finish; the string is then cut to
  // the bytes actually produced.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

ZipBuilder& ZipBuilder::file(std::string name, std::string content, bool deflate) {
  return entry({.name = std::move(name), .content = std::move(content), .deflate = deflate});
}

ZipBuilder& ZipBuilder::dir(std::string name) { return entry({.name = std::move(name)}); }

ZipBuilder& ZipBuilder::entry(ZipEntry entry_plan) {
  entries_.push_back(std::move(entry_plan));
  return *this;
}

std::string ZipBuilder::build() const {
  std::string out;
  std::string central;
  for (const auto& e : entries_) {
    const std::string data = e.deflate ? raw_deflate(e.content) : e.content;
    // The CRC covers the uncompressed content even when the entry is deflated; corrupt_crc flips
    // every bit, so the result can never match.
    std::uint32_t crc = crc32(0L, reinterpret_cast<const Bytef*>(e.content.data()),
                              static_cast<uInt>(e.content.size()));
    if (e.corrupt_crc) crc ^= 0xFFFFFFFFu;
    // 0xFFFF means no override; otherwise the method is 8 for deflated entries and 0 for stored
    // ones, so an override can claim a method the data was not written with.
    const std::uint16_t method = e.method_override != 0xFFFF ? e.method_override
                                 : e.deflate                 ? 8
                                                             : 0;
    const std::uint16_t flags = (e.encrypted_flag ? 0x0001 : 0) | 0x0800;  // UTF-8 names
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The stated size replaces the real uncompressed size in both headers, while the compressed
    // size is always data's real length.
    const std::uint32_t stated =
        e.stated_size.value_or(static_cast<std::uint32_t>(e.content.size()));

    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, method);
    put16(out, 0);     // time
    put16(out, 0x21);  // date 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, stated);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += data;

    put32(central, 0x02014b50);
    put16(central, 0x031E);  // made by Unix, zip format 3.0
    put16(central, 20);
    put16(central, flags);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(data.size()));
    put32(central, stated);
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += e.name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The entry count for this disk and in total, followed by the directory's size and offset and a
  // zero comment length.
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

}  // namespace korva::hotupdate::testing
