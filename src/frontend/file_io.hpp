#pragma once
// Reading whole files without exceptions.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace korva::frontend {

// The bytes of a regular file (links followed); nothing when it is missing, not a regular file
// or cannot be read.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& file);

}  // namespace korva::frontend
