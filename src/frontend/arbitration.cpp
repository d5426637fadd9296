/*
 * Picks the interface source at start-up: the built-in version comes from the table and the hot
 * source from the marker under hot_root. The hot source wins only when is_newer rates its version
 * above the built-in one; otherwise any hot source found is logged as ignored.
 */
#include "frontend/arbitration.hpp"

#include "frontend/marker.hpp"
#include "frontend/version_order.hpp"

namespace korva::frontend {

SourceChoice choose_source(const AssetTable& builtin, const std::filesystem::path& hot_root,
                           app::LogSink& log) {
  SourceChoice choice{read_builtin_version(builtin), std::nullopt};
  auto hot = read_hot_source(hot_root);
  if (hot && is_newer(hot->version, choice.builtin_version)) {
    log.write("使用热更资源 version=" + hot->version + " dir=" + hot->dir.string());
    choice.active = std::move(hot);
    return choice;
  }
  if (hot) {
    log.write("忽略过期热更资源 version=" + hot->version + "（内置 " + choice.builtin_version +
              " 更新）");
  }
  log.write("使用内置资源 version=" + choice.builtin_version);
  return choice;
}

}  // namespace korva::frontend
