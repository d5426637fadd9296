// The success envelope is written without copying its data: the bytes must be those of the
// whole envelope dumped as one JSON object.
#include "core/envelope.hpp"

#include <gtest/gtest.h>

namespace korva::server {
namespace {

TEST(Envelope, SuccessBytesMatchTheWholeObject) {
  const nlohmann::json cases[] = {
      nullptr,
      nlohmann::json::object(),
      nlohmann::json::array(),
      {{"list", {{{"id", 1}, {"name", "洗发水 \"Pro\"\n"}, {"price", 12.5}}}},
       {"total", 1},
       {"page", 1}},
      "text",
      std::string("bad \xff utf-8"),
  };
  for (const auto& data : cases) {
    const nlohmann::json whole = {{"code", 0}, {"msg", "ok"}, {"data", data}};
    EXPECT_EQ(envelope_ok(data),
              whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_EQ(nlohmann::json::parse(envelope_ok(data))["code"], 0);
  }
}

}  // namespace
}  // namespace korva::server
