#pragma once
// Replacing the installed shell executable with a signed new build. The build is written to a
// staging file beside the installed one, its signature is checked, and only then is it renamed
// over the installed file (one atomic step on the same file system). A failed download or check
// removes the staging file and leaves the installed executable as it was.
#include <filesystem>
#include <functional>
#include <string_view>

#include "korva/result.hpp"
#include "selfupdate/minisign.hpp"

namespace korva::selfupdate {

// Receives the build's bytes in order; an error stops the transfer.
using ChunkWriter = std::function<Status(std::string_view chunk)>;
// Produces the build: calls the writer per chunk and fails with a text of its own.
using BuildSource = std::function<Status(const ChunkWriter& write)>;

inline constexpr std::string_view kDownloadFailed = "下载客户端更新失败：";
inline constexpr std::string_view kSignatureFailed = "客户端更新签名校验失败：";
inline constexpr std::string_view kInstallFailed = "安装客户端更新失败：";

// Fails with one of the prefixes above and the cause.
Status install_build(const std::filesystem::path& installed, const PublicKey& key,
                     const Signature& signature, const BuildSource& source);

}  // namespace korva::selfupdate
