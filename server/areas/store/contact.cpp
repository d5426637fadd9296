#include "areas/store/store.hpp"

namespace korva::server::store {

// The picture is a server setting (--contact-image, or a QR code of --contact-qr-text).
nlohmann::json contact(Ctx& ctx) { return {{"image", ctx.settings().contact_image}}; }

}  // namespace korva::server::store
