#pragma once
#include <string>

namespace korva::hotupdate {

// "404 Not Found"; a code without a standard reason phrase reads "599 <unknown status code>".
std::string status_text(long code);

}  // namespace korva::hotupdate
