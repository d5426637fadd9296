#pragma once
// QR codes as PNG pictures (libqrencode).
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::server {

// PNG bytes of a QR code for `text`, `scale` pixels a module, with a quiet zone.
korva::Result<std::string> qr_png(std::string_view text, int scale = 6);

}  // namespace korva::server
