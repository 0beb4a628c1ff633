/*
 * Holds the one process-wide instance and keeps bridge_ non-null, because the forwarding methods
 * dereference it unchecked.
 */
#include "game/platform/CommonFunction.h"

CommonFunction* CommonFunction::getInstance() {
    static CommonFunction instance;
    return &instance;
}

CommonFunction::CommonFunction() : bridge_(std::make_unique<Bridge>()) {}

void CommonFunction::setBridge(std::unique_ptr<Bridge> bridge) {
    bridge_ = bridge ? std::move(bridge) : std::make_unique<Bridge>();
}
