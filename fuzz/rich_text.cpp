// The colour tags of the rich-text label, as localised strings carry them.
#include "engine/core/Log.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/SmartText.h"

OMB_FUZZ_TARGET(rich_text) {
    static const bool quiet = (engine::setLogSink([](const std::string&) {}), true);
    (void)quiet;
    auto label = SmartText::create();
    label->setString(fuzz::text(data, size));
    for (const auto& range : label->getTagRanges()) {
        (void)range;
    }
}
