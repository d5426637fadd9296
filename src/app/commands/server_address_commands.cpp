/*
 * Exposes reading and saving the server address as bridge commands. Both answer with the same
 * effective-address object. The set command first validates and normalizes the given text, then
 * finds the settings file, stores the value or clears it, and builds its answer again from all
 * sources.
 */
#include "app/commands/server_address_commands.hpp"

#include "platform/command_args.hpp"

namespace korva::app {

// An empty source and a missing address or stored value each become JSON null.
nlohmann::ordered_json server_address_json(const ServerAddress& address) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["address"] = address.address ? nlohmann::ordered_json(*address.address) : nullptr;
  out["source"] = address.source.empty() ? nlohmann::ordered_json(nullptr)
                                         : nlohmann::ordered_json(address.source);
  out["stored"] = address.stored ? nlohmann::ordered_json(*address.stored) : nullptr;
  return out;
}

void register_server_address_commands(CommandTable& table, const ShellContext& ctx) {
  (void)table.add_sync("server_address_get", [&ctx](const nlohmann::json&,
                                                    const platform::Reply& reply) {
    const auto file = settings_file(ctx.env, ctx.config.identifier);
    reply.ok(server_address_json(effective_server_address(ctx.server_url_argument, ctx.env, file)));
  });

  (void)table.add_sync("server_address_set", [&ctx](const nlohmann::json& args,
                                                    const platform::Reply& reply) {
    const platform::CommandArgs in("server_address_set", args);
    // The outer result fails when the value has the wrong type. The inner optional is empty when
    // the key is missing or null.
    const auto given = in.optional_string("address");
    if (!given) {
      reply.fail(given.error());
      return;
    }
    std::optional<std::string> address;
    // A missing, null or empty address leaves address empty, and storing that clears the saved
    // setting.
    if (*given && !(*given)->empty()) {
      auto normalized = normalize_server_address(**given);
      if (!normalized) {
        reply.fail(normalized.error());
        return;
      }
      address = *normalized;
    }
    // The file is located after validation, so a bad address is refused even when HOME is unset.
    const auto file = settings_file(ctx.env, ctx.config.identifier);
    if (!file) {
      reply.fail("保存设置失败：无法确定设置文件的位置（HOME 未设置）");
      return;
    }
    if (auto saved = store_server_address(*file, address); !saved) {
      reply.fail(saved.error());
      return;
    }
    // Reports what the sources now yield rather than echoing the saved value.
    reply.ok(server_address_json(effective_server_address(ctx.server_url_argument, ctx.env, file)));
  });
}

}  // namespace korva::app
