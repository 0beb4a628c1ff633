#pragma once

#include <string>
#include <vector>

#include "tools/screenshots/ScreenModel.h"

// The faults of a screen a player would see, found without looking: texts on texts, texts on
// pictures or buttons they are not part of, texts past the panel they sit on, texts and
// touchable buttons off the screen, under a notch or under another button or a picture, and
// texts drawn too small. Items are only
// compared within their cover level, and ATTACHED items never overlap anything; both roles are
// set by the code that lays the nodes out (engine::LayoutRole), not listed here.
struct LayoutFinding {
    std::string rule;    // one of the kRule names
    std::string first;   // the node at fault (a text, or a button off the screen)
    std::string second;  // the node or place it meets ("screen", "safe area", "minimum size")
    std::string detail;  // boxes and sizes, for the reader; not part of the finding's identity

    // "RULE FIRST | SECOND": what the file of expected findings keeps.
    std::string key() const { return rule + " " + first + " | " + second; }
};

namespace layout_rules {
constexpr const char* kTextsOverlap = "texts-overlap";
constexpr const char* kTextOnPicture = "text-overlaps-picture";
constexpr const char* kTextOnButton = "text-overlaps-button";
constexpr const char* kTextPastPanel = "text-runs-past-panel";
// A text of the screen below drawn on a dialog's panel, as if it were part of the dialog.
constexpr const char* kTextOverDialog = "text-over-dialog";
// A button a player can tap, partly under another one or under a picture drawn over it.
constexpr const char* kButtonCovered = "button-covered";
constexpr const char* kOffScreen = "off-screen";
constexpr const char* kInUnsafeInset = "in-unsafe-inset";
constexpr const char* kTextTooSmall = "text-too-small";
}  // namespace layout_rules

struct LayoutCheckOptions {
    float minTextSize = 14.0f;  // design units
    // Overlaps and overhangs smaller than this (design units) are not findings: glyph boxes
    // and rounded positions touch without a player seeing it.
    float tolerance = 1.0f;
};

// Every finding on the screen, in drawing order of the node at fault.
std::vector<LayoutFinding> checkLayout(const ScreenModel& model,
                                       const LayoutCheckOptions& options = {});
