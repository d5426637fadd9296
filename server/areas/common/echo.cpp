/*
 * Returns the request body unchanged, as the input reader holds it.
 */
#include "areas/common/common.hpp"

namespace korva::server::common {

nlohmann::json echo(Ctx& ctx) { return ctx.in().raw(); }

}  // namespace korva::server::common
