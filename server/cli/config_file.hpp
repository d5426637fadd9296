#pragma once
// The configuration file of `--config FILE` (/etc/korva/server.conf in the package): one
// `key = value` line per command-line option without its dashes (`listen = 0.0.0.0:8080`,
// `data-dir = /var/lib/korva`, `cors-origin = ["http://a", "http://b"]` for a repeatable
// one), `#` comments, in the TOML/INI syntax that CLI11 reads. One file serves every
// subcommand: each takes the keys it has options for; a key no subcommand knows is an
// error (a typo would otherwise go unnoticed). The command line wins over the file.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "korva/result.hpp"

namespace korva::server::cli {

struct ConfigArguments {
  std::vector<std::string> global;   // for `app`'s own options (--log-level), before the command
  std::vector<std::string> command;  // for the subcommand's options, after its name
};

// The arguments the file adds: for the options `command` and `app` have that the command line
// left unset.
korva::Result<ConfigArguments> config_arguments(const std::filesystem::path& file,
                                                const CLI::App& app, const CLI::App& command);

}  // namespace korva::server::cli
