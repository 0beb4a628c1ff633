/*
 * Joins the version and commit macros into the --version line, leaving out the commit part when it
 * is empty.
 */
#include "tools/cli/BuildInfo.h"

#include "BuildCommit.h"

namespace build_info {

const char* version() {
    return OMB_VERSION;
}

const char* commit() {
    return OMB_COMMIT;
}

std::string versionLine(const std::string& program) {
    const std::string hash = commit();
    return program + " " + version() + (hash.empty() ? std::string() : " (commit " + hash + ")");
}

}  // namespace build_info
