// The host's script language, parsed as --script reads it.
#include "fuzz/FuzzTarget.h"
#include "host/ScriptRunner.h"

OMB_FUZZ_TARGET(script) {
    ScriptRunner runner;
    std::string error;
    runner.parse(fuzz::text(data, size), error);
}
