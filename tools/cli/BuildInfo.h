#pragma once

#include <string>

namespace build_info {

// "0.1.0": the game's version.
const char* version();
// The commit the program was built from ("0123456789ab", "-dirty" after it when the work tree
// had changes); empty when the sources were not in git.
const char* commit();
// "PROGRAM 0.1.0 (commit 0123456789ab)": a --version line.
std::string versionLine(const std::string& program);

}  // namespace build_info
