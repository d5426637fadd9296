#pragma once
// The bridge commands of the server address (app/server_address.hpp):
//   server_address_get            -> {address, source, stored}
//   server_address_set {address}  -> the same object after saving; "" or null clears the
//                                    stored setting. Refused addresses reject with the reason.
// The page checks the server answers (/api/common/config) before it calls server_address_set.
#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "app/server_address.hpp"
#include "app/shell_context.hpp"

namespace korva::app {

// {address: text or null, source: "command-line" | "environment" | "setting" | null,
//  stored: text or null}
nlohmann::ordered_json server_address_json(const ServerAddress& address);

void register_server_address_commands(CommandTable& table, const ShellContext& ctx);

}  // namespace korva::app
