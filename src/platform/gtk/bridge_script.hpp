#pragma once
namespace korva::platform::gtk {

// The name of the script message handler behind window.__KORVA_DESKTOP__.
inline constexpr const char* kBridgeHandler = "korva";

// Injected at document start into the top frame of pages under app://localhost/.
extern const char* const kBridgeScript;

}  // namespace korva::platform::gtk
