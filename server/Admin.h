// The command line for operators: list users and games, remove a user.
#pragma once

#include "server/Storage.h"

#include <ostream>
#include <string>
#include <vector>

namespace matchd {

// Returns the process exit code; output goes to out, errors to err.
int RunAdmin(Storage& storage, const std::string& command, const std::vector<std::string>& args,
             std::ostream& out, std::ostream& err);

}  // namespace matchd
