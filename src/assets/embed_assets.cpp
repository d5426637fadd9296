// Build tool: turns an interface folder into an embedded asset table.
//
//   korva-embed-assets <folder> <out.bin> <out.cpp>
//
// Every regular file becomes one entry keyed by "/" + its path relative to the folder. Each
// file is brotli-compressed (quality 11) unless that saves less than a tenth; the stored
// bytes are concatenated into <out.bin>, which <out.cpp> places in read-only data with
// .incbin, next to the sorted index that EmbeddedAssetTable reads.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/mime.hpp"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  fs::path path;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> stored;
  bool brotli = false;
  std::string mime;
};

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void compress(File& file) {
  file.mime = korva::frontend::builtin_mime_for(file.bytes, file.key);
  if (!file.bytes.empty()) {
    std::size_t size = BrotliEncoderMaxCompressedSize(file.bytes.size());
    std::vector<std::uint8_t> out(size);
    if (size > 0 &&
        BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                              file.bytes.size(), file.bytes.data(), &size,
                              out.data()) == BROTLI_TRUE &&
        size < file.bytes.size() - file.bytes.size() / 10) {
      out.resize(size);
      file.stored = std::move(out);
      file.brotli = true;
      return;
    }
  }
  file.stored = file.bytes;
}

// A C++ string literal for arbitrary bytes.
std::string literal(std::string_view text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out << c;
    } else {
      const char* hex = "0123456789abcdef";
      out << "\\x" << hex[c >> 4] << hex[c & 15] << "\"\"";
    }
  }
  out << '"';
  return out.str();
}

// A path inside an assembler string.
std::string asm_string(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: korva-embed-assets <folder> <out.bin> <out.cpp>\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    const fs::path bin_path = fs::absolute(argv[2]);
    const fs::path cpp_path = argv[3];

    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      File file;
      file.key = "/" + fs::relative(entry.path(), root).generic_string();
      file.path = entry.path();
      files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.key < b.key; });
    for (auto& file : files) file.bytes = read_all(file.path);

    // Compress in parallel: quality 11 is slow on large scripts.
    std::mutex mutex;
    std::size_t next = 0;
    const unsigned workers = std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < workers; ++i) {
      pool.emplace_back([&] {
        while (true) {
          std::size_t index = 0;
          {
            const std::lock_guard lock(mutex);
            if (next >= files.size()) return;
            index = next++;
          }
          compress(files[index]);
        }
      });
    }
    for (auto& thread : pool) thread.join();

    std::ofstream bin(bin_path, std::ios::binary | std::ios::trunc);
    std::ostringstream index;
    std::uint64_t offset = 0;
    std::uint64_t raw_total = 0;
    // FNV-1a over every stored byte: the generated source must change whenever the blob does,
    // or a compiler cache keyed on the source text would hand back an object with an old blob.
    std::uint64_t digest = 14695981039346656037ULL;
    for (const auto& file : files) {
      for (const auto byte : file.stored) {
        digest = (digest ^ byte) * 1099511628211ULL;
      }
      bin.write(reinterpret_cast<const char*>(file.stored.data()),
                static_cast<std::streamsize>(file.stored.size()));
      index << "    {" << literal(file.key) << ", " << offset << "U, " << file.stored.size()
            << "U, " << file.bytes.size() << "U, " << (file.brotli ? "true" : "false") << ", "
            << literal(file.mime) << "},\n";
      offset += file.stored.size();
      raw_total += file.bytes.size();
    }
    bin.close();
    if (!bin) throw std::runtime_error("cannot write " + bin_path.string());

    std::ofstream cpp(cpp_path, std::ios::trunc);
    cpp << "// Generated by korva-embed-assets from " << root.generic_string() << ". Do not edit.\n"
        << "#include \"frontend/embedded_assets.hpp\"\n\n"
        << "__asm__(\".section .rodata\\n\"\n"
        << "        \".balign 16\\n\"\n"
        << "        \".type korva_embedded_blob, @object\\n\"\n"
        << "        \"korva_embedded_blob:\\n\"\n"
        << "        \".incbin \\\"" << asm_string(asm_string(bin_path.string())) << "\\\"\\n\"\n"
        << "        \".byte 0\\n\"\n"
        << "        \".previous\\n\");\n\n"
        << "extern \"C\" __attribute__((visibility(\"hidden\"))) const std::uint8_t "
           "korva_embedded_blob[];\n\n"
        << "namespace {\n"
        << "[[maybe_unused]] constexpr char kBlobDigest[] = \"" << std::hex << digest << std::dec
        << "\";\n"
        << "const korva::frontend::EmbeddedEntry kEntries[] = {\n"
        << (files.empty() ? "    {\"\", 0U, 0U, 0U, false, \"\"},\n" : index.str()) << "};\n"
        << "}  // namespace\n\n"
        << "namespace korva::frontend {\n"
        << "const EmbeddedAssetTable& builtin_assets() {\n"
        << "  static const EmbeddedAssetTable table(std::span<const EmbeddedEntry>(kEntries, "
        << files.size() << "U), korva_embedded_blob);\n"
        << "  return table;\n"
        << "}\n"
        << "}  // namespace korva::frontend\n";
    cpp.close();
    if (!cpp) throw std::runtime_error("cannot write " + cpp_path.string());
    std::cout << "embedded " << files.size() << " files from " << root.string() << ": " << raw_total
              << " bytes stored as " << offset << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korva-embed-assets: " << e.what() << "\n";
    return 1;
  }
}
