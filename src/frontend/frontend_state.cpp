/*
 * Holds the fixed start-up facts without a lock and the active hot source behind a mutex. The
 * built-in table is held by reference and must outlive the state. current_version reads through
 * active(), so it takes one copy under the lock.
 */
#include "frontend/frontend_state.hpp"

#include <utility>

namespace korva::frontend {

FrontendState::FrontendState(std::string builtin_version, std::filesystem::path hot_root,
                             const AssetTable& builtin_assets, std::optional<HotSource> active)
    : builtin_version_(std::move(builtin_version)),
      hot_root_(std::move(hot_root)),
      builtin_assets_(builtin_assets),
      active_(std::move(active)) {}

std::optional<HotSource> FrontendState::active() const {
  const std::lock_guard lock(mutex_);
  return active_;
}

void FrontendState::set_active(std::optional<HotSource> source) {
  const std::lock_guard lock(mutex_);
  active_ = std::move(source);
}

std::string FrontendState::current_version() const {
  auto source = active();
  return source ? source->version : builtin_version_;
}

}  // namespace korva::frontend
