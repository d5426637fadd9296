/*
 * Turns a flat TOML config file into extra command-line arguments, split between the top-level app
 * and the chosen subcommand, for the caller to parse after the real command line. Settings given
 * on the command line, or excluded by an option given there, are skipped, so the command line
 * wins.
 */
#include "cli/config_file.hpp"

#include <fstream>

namespace korva::server::cli {
namespace {

bool is_true(const std::string& text) {
  return text == "true" || text == "1" || text == "yes" || text == "on";
}

// The option `--key` of `app` itself (not of its subcommands), or nullptr.
const CLI::Option* option_of(const CLI::App& app, const std::string& key) {
  for (const auto* option : app.get_options()) {
    for (const auto& name : option->get_lnames()) {
      if (name == key) return option;
    }
  }
  return nullptr;
}

}  // namespace

korva::Result<ConfigArguments> config_arguments(const std::filesystem::path& file,
                                                const CLI::App& app, const CLI::App& command) {
  std::ifstream in(file);
  if (!in) return korva::fail("无法读取配置文件 " + file.string());
  std::vector<CLI::ConfigItem> items;
  try {
    items = CLI::ConfigTOML().from_config(in);
  } catch (const CLI::Error& e) {
    return korva::fail("配置文件 " + file.string() + " 有误：" + e.what());
  }
  ConfigArguments args;
  for (const auto& item : items) {
    if (item.name == "++" || item.name == "--") continue;  // section marks
    if (!item.parents.empty()) {
      return korva::fail("配置文件 " + file.string() + " 不分节：" + item.fullname());
    }
    const auto& key = item.name;
    if (key == "config") return korva::fail("配置文件里不能再写 config");
    const CLI::App* owner = &command;
    const CLI::Option* option = option_of(command, key);
    // The subcommand's own option takes precedence over a global option with the same long name.
    if (option == nullptr && (option = option_of(app, key)) != nullptr) owner = &app;
    if (option == nullptr) {
      bool known = false;
      // A key that belongs to some other subcommand is skipped instead of rejected, so one file
      // can serve every subcommand.
      for (const auto* other : app.get_subcommands([](const CLI::App*) { return true; })) {
        known = known || option_of(*other, key) != nullptr;
      }
      if (!known) return korva::fail("配置文件 " + file.string() + " 中有未知的设置：" + key);
      continue;  // another subcommand's setting
    }
    if (option->count() > 0) continue;  // given on the command line
    bool excluded = false;              // by an option given on the command line (--to over to-dir)
    for (const auto* other : option->get_excludes()) excluded = excluded || other->count() > 0;
    if (excluded) continue;
    auto& out = owner == &app ? args.global : args.command;
    // A flag becomes a bare --key only when its first value is true, 1, yes or on; any other value
    // leaves it off.
    if (option->get_expected_max() == 0) {  // a flag
      if (!item.inputs.empty() && is_true(item.inputs.front())) out.push_back("--" + key);
      continue;
    }
    // Each value of a multi-valued setting repeats the option: key = [a, b] yields --key a --key
    // b.
    for (const auto& value : item.inputs) {
      out.push_back("--" + key);
      out.push_back(value);
    }
  }
  return args;
}

}  // namespace korva::server::cli
