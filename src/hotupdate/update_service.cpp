#include "hotupdate/update_service.hpp"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include "frontend/marker.hpp"
#include "hotupdate/fetch.hpp"
#include "hotupdate/should_update.hpp"

namespace korva::hotupdate {

BlockingRunner thread_per_job_runner() {
  return [](std::function<Status()> job) -> Status {
    try {
      std::packaged_task<Status()> task(std::move(job));
      auto result = task.get_future();
      std::thread(std::move(task)).join();
      return result.get();
    } catch (const std::exception& e) {
      return prefixed("解压任务异常：", e.what());
    }
  };
}

Result<std::optional<FrontendManifest>> UpdateService::check() const {
  const std::string current = deps_.state.current_version();
  auto fetched = fetch_manifest(deps_.env);
  if (!fetched) return Error{fetched.error()};
  if (!*fetched || !should_update(**fetched, current, deps_.app_version)) {
    return std::optional<FrontendManifest>{};
  }
  return std::move(*fetched);
}

Result<std::string> UpdateService::apply() {
  const auto turn = gate_.wait_turn();
  return download_and_install();
}

Result<std::string> UpdateService::download_and_install() {
  const std::string current = deps_.state.current_version();
  auto fetched = fetch_manifest(deps_.env);
  if (!fetched) return Error{fetched.error()};
  if (!*fetched) return fail("服务端没有可用的资源包");
  const FrontendManifest& manifest = **fetched;
  if (!should_update(manifest, current, deps_.app_version)) {
    return fail("当前版本已是最新（" + current + "）");
  }
  auto package = download_package(manifest, deps_.env);
  if (!package) return Error{package.error()};

  const std::filesystem::path root = deps_.state.hot_root();
  const InstallObserver observer = deps_.install_observer;
  const std::string& version = manifest.version;
  const std::string& bytes = *package;
  auto installed = deps_.run_blocking([&root, &version, &bytes, &observer] {
    return install_package(root, version, bytes, observer);
  });
  if (!installed) return Error{installed.error()};

  auto source = frontend::read_hot_source(root);
  deps_.log.write("已切换到热更资源 version=" + (source ? source->version : std::string("-")));
  deps_.state.set_active(std::move(source));
  return manifest.version;
}

Status UpdateService::rollback() { return rollback(gate_.wait_turn()); }

Status UpdateService::rollback(UpdateGate::Turn turn) {
  const UpdateGate::Turn held = std::move(turn);  // kept to the end of the rollback
  const std::filesystem::path marker = deps_.state.hot_root() / frontend::kMarkerFile;
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(marker, ec);
  if (!ec && status.type() != std::filesystem::file_type::not_found) {
    if (::unlink(marker.c_str()) != 0) {
      return prefixed("删除版本标记失败：",
                      std::error_code(errno, std::generic_category()).message());
    }
  }
  deps_.state.set_active(std::nullopt);
  deps_.log.write("已回退到内置资源");
  return ok_status();
}

void UpdateService::auto_update() {
  auto outcome = apply();
  if (outcome) {
    deps_.log.write("已预下载界面资源 " + *outcome + "，下次启动生效");
  } else {
    deps_.log.write("自动检查更新跳过：" + outcome.error());
  }
}

}  // namespace korva::hotupdate
