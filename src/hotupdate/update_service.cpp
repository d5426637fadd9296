/*
 * Implements the check, the install and the automatic run. apply_update holds the hot-root mutex
 * across download_and_install. Under that lock the current version is read, the manifest is
 * fetched and judged, the package is downloaded and installed on the blocking runner, and the
 * state is switched, with no other install or rollback in between. check_update takes no lock and
 * writes nothing.
 */
#include "hotupdate/update_service.hpp"

#include <exception>
#include <future>
#include <thread>

#include "frontend/marker.hpp"
#include "hotupdate/fetch.hpp"
#include "hotupdate/should_update.hpp"

namespace korva::hotupdate {
namespace {

// Turns an exception thrown by the job into a prefixed error, so neither runner lets it escape.
Status await_job(std::future<Status> job) {
  try {
    return job.get();
  } catch (const std::exception& e) {
    return prefixed("解压任务异常：", e.what());
  } catch (...) {
    return fail("解压任务异常：unknown error");
  }
}

// Steps after the lock is held.
Result<std::string> download_and_install(const UpdateDeps& deps) {
  const std::string current = deps.state.current_version();
  auto fetched = fetch_manifest(deps.env);
  if (!fetched) return Error{fetched.error()};
  if (!*fetched) return fail("服务端没有可用的资源包");
  const FrontendManifest& manifest = **fetched;
  if (!should_update(manifest, current, deps.app_version)) {
    return fail("当前版本已是最新（" + current + "）");
  }
  auto package = download_package(manifest, deps.env);
  if (!package) return Error{package.error()};

  const std::filesystem::path root = deps.state.hot_root();
  // The lambda captures by reference, which holds because both runners block until the job has
  // finished.
  auto installed = deps.run_blocking(
      [&root, &version = manifest.version, &bytes = *package, &observer = deps.install_observer] {
        return install_package(root, version, bytes, observer);
      });
  if (!installed) return Error{installed.error()};

  // The active source is read back from the root after installing rather than taken from the
  // manifest; if none is found, the log shows "-".
  auto source = frontend::read_hot_source(root);
  deps.log.write("已切换到热更资源 version=" + (source ? source->version : std::string("-")));
  deps.state.set_active(std::move(source));
  return manifest.version;
}

}  // namespace

BlockingRunner runtime_runner(platform::AsyncRuntime& runtime) {
  return [&runtime](std::function<Status()> job) {
    return await_job(runtime.run_blocking(std::move(job)));
  };
}

BlockingRunner thread_per_job_runner() {
  return [](std::function<Status()> job) {
    std::packaged_task<Status()> task(std::move(job));
    auto result = task.get_future();
    // Joins at once, so each job runs on its own thread while the caller waits.
    std::thread(std::move(task)).join();
    return await_job(std::move(result));
  };
}

Result<std::optional<FrontendManifest>> check_update(const UpdateDeps& deps) {
  const std::string current = deps.state.current_version();
  auto fetched = fetch_manifest(deps.env);
  if (!fetched) return Error{fetched.error()};
  if (!*fetched || !should_update(**fetched, current, deps.app_version)) {
    return std::optional<FrontendManifest>{};
  }
  return std::move(*fetched);
}

Result<std::string> apply_update(const UpdateDeps& deps) {
  const std::lock_guard lock(deps.hot_root_mutex);
  return download_and_install(deps);
}

void auto_update(const UpdateDeps& deps) {
  auto outcome = apply_update(deps);
  if (outcome) {
    // On success this line follows the install's own switch line, so a successful run logs two
    // lines.
    deps.log.write("已预下载界面资源 " + *outcome + "，下次启动生效");
  } else {
    deps.log.write("自动检查更新跳过：" + outcome.error());
  }
}

}  // namespace korva::hotupdate
