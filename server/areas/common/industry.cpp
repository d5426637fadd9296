#include <map>

#include "areas/common/common.hpp"
#include "db/row_reader.hpp"

namespace korva::server::common {

// Nodes: `id`, `name`, and `children` only where there are any.
nlohmann::json industry(Ctx& ctx) {
  struct Node {
    std::int64_t id;
    std::optional<std::int64_t> parent;
    std::string name;
  };
  std::vector<Node> nodes;
  soci::rowset<soci::row> rows =
      (ctx.db().prepare << "SELECT id, parent_id, name FROM industries ORDER BY sort, id");
  for (const auto& raw : rows) {
    const RowReader r(raw);
    nodes.push_back({r.integer(0), r.optional_integer(1), r.text(2)});
  }
  // Children first, so each parent finds its list complete (the tree has two levels).
  nlohmann::json tree = nlohmann::json::array();
  std::map<std::int64_t, nlohmann::json> kids;
  for (const auto& node : nodes) {
    if (node.parent) kids[*node.parent].push_back({{"id", node.id}, {"name", node.name}});
  }
  for (const auto& node : nodes) {
    if (node.parent) continue;
    nlohmann::json item = {{"id", node.id}, {"name", node.name}};
    if (const auto it = kids.find(node.id); it != kids.end()) item["children"] = it->second;
    tree.push_back(std::move(item));
  }
  return tree;
}

}  // namespace korva::server::common
