#pragma once
// Environment variables, read as UTF-8 text: a value that is not valid UTF-8 counts as absent.
#include <map>
#include <optional>
#include <string>

namespace korva::app {

// The variables the shell's own code reads.
inline constexpr const char* kEnvAutoUpdate = "KORVA_DESKTOP_AUTO_UPDATE";
inline constexpr const char* kEnvLogRequests = "KORVA_DESKTOP_LOG_REQUESTS";
inline constexpr const char* kEnvUpdateBase = "KORVA_DESKTOP_UPDATE_BASE";

class Environment {
 public:
  virtual ~Environment() = default;
  // The value, or nothing when the variable is unset or not valid UTF-8.
  [[nodiscard]] virtual std::optional<std::string> get(const std::string& name) const = 0;
};

// The process environment, read anew at every call.
class ProcessEnvironment final : public Environment {
 public:
  [[nodiscard]] std::optional<std::string> get(const std::string& name) const override;
};

// A fixed set of variables (tests, tools). Values are checked for UTF-8 like real ones.
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  void set(const std::string& name, std::string value) { vars_[name] = std::move(value); }
  void unset(const std::string& name) { vars_.erase(name); }
  [[nodiscard]] std::optional<std::string> get(const std::string& name) const override;

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace korva::app
