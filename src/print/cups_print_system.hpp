#pragma once
// Printing through CUPS (libcups). The server is libcups's usual choice: the CUPS_SERVER
// environment variable, the client.conf setting, else the local scheduler.
#include <memory>
#include <string_view>

#include "print/print_system.hpp"

namespace korva::print {

std::unique_ptr<PrintSystem> make_cups_print_system();

// Whether the text can be a CUPS queue name: 1 to 127 bytes, none of them a control
// character, space, '/', '\\', '?', '\'', '"' or '#'. Other names are never looked up.
bool is_valid_queue_name(std::string_view name);

}  // namespace korva::print
