/*
 * Goes through the items of a screen model in order and collects a finding for each rule an item
 * breaks. Checker::run picks the checks from an item's kind and flags, and the checks compare it
 * with the other items by index. That index also stands for drawing order: a higher one is drawn
 * later and lies on top. The findings gather in one vector that run moves out, so a Checker serves
 * for a single run; it refers to the model and options without copying them, so both must outlive
 * it.
 */
#include "tools/screenshots/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/Node.h"

namespace {

using engine::Rect;
using Kind = ScreenItem::Kind;

// Whether a and b overlap by more than the tolerance both ways.
bool overlap(const Rect& a, const Rect& b, float tolerance) {
    // The width and height of the shared area, negative when the boxes are apart. With a tolerance
    // of 1, x ranges 0 to 100 and 99.5 to 200 share 0.5 and do not overlap; sharing exactly 1 does
    // not count either.
    const float w = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float h = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return w > tolerance && h > tolerance;
}

// Whether inner lies within outer, give or take the tolerance.
bool within(const Rect& inner, const Rect& outer, float tolerance) {
    return inner.getMinX() >= outer.getMinX() - tolerance &&
           inner.getMaxX() <= outer.getMaxX() + tolerance &&
           inner.getMinY() >= outer.getMinY() - tolerance &&
           inner.getMaxY() <= outer.getMaxY() + tolerance;
}

// Whether what a text draws (glyph by glyph, within its clipped box) overlaps the other item:
// a number set in a blank of a sentence does not overlap the sentence.
bool drawnOverlap(const ScreenItem& text, const ScreenItem& other, float tolerance) {
    // The boxes are compared first, which spares the glyph loops for the many items that are
    // nowhere near.
    if (!overlap(text.box, other.box, tolerance)) {
        return false;
    }
    for (const Rect& glyph : text.glyphs) {
        // A glyph counts when it meets its own text's box as well as the other item, so letters
        // clipped away cause no finding.
        if (!overlap(glyph, text.box, tolerance) || !overlap(glyph, other.box, tolerance)) {
            continue;
        }
        // Anything but a text is taken as its whole box. Another text is compared glyph by glyph,
        // by the same clipping rule.
        if (other.kind != ScreenItem::Kind::TEXT) {
            return true;
        }
        for (const Rect& mine : other.glyphs) {
            if (overlap(glyph, mine, tolerance) && overlap(mine, other.box, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

std::string boxText(const Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%d,%d %dx%d)", static_cast<int>(std::lround(r.getMinX())),
                  static_cast<int>(std::lround(r.getMinY())),
                  static_cast<int>(std::lround(r.size.width)),
                  static_cast<int>(std::lround(r.size.height)));
    return text;
}

class Checker {
public:
    Checker(const ScreenModel& model, const LayoutCheckOptions& options)
        : model_(model), options_(options) {}

    std::vector<LayoutFinding> run() {
        const auto& items = model_.items;
        for (size_t i = 0; i < items.size(); ++i) {
            const ScreenItem& item = items[i];
            // Such items are also passed over as partners in the checks below, so they appear in
            // no finding.
            if (item.inCover) {
                continue;
            }
            // Pictures are left out: backgrounds and decoration may hang over the edge of the
            // screen.
            if (item.kind == Kind::TEXT || item.touchable) {
                checkPlace(item);
            }
            if (item.touchable && !item.attached) {
                checkCovered(static_cast<int>(i));
            }
            if (item.kind != Kind::TEXT) {
                continue;
            }
            // The 0.01 forgives float error from scaling: with a minimum of 14, a size of 13.995
            // passes and 13.98 is reported.
            if (item.textSize < options_.minTextSize - 0.01f) {
                char size[32];
                std::snprintf(size, sizeof size, "%.1f < %.0f", item.textSize,
                              options_.minTextSize);
                add(layout_rules::kTextTooSmall, item, "minimum size", size);
            }
            // An attached text has still had its place and size checked above; it is let off the
            // comparison with its neighbours.
            if (!item.attached) {
                checkOverlaps(static_cast<int>(i));
                checkPanel(static_cast<int>(i));
            }
        }
        return std::move(findings_);
    }

private:
    void add(const char* rule, const ScreenItem& item, const std::string& other,
             const std::string& detail) {
        findings_.push_back({rule, item.path, other, detail});
    }

    void checkPlace(const ScreenItem& item) {
        // The screen comes before the safe area, so an item that breaks both gives one finding,
        // the graver one.
        if (!within(item.box, model_.screen, options_.tolerance)) {
            add(layout_rules::kOffScreen, item, "screen",
                boxText(item.box) + " on " + boxText(model_.screen));
        } else if (!within(item.box, model_.safeArea, options_.tolerance)) {
            add(layout_rules::kInUnsafeInset, item, "safe area",
                boxText(item.box) + " on " + boxText(model_.safeArea));
        }
    }

    // Another touchable button over this one (each pair once), or a picture drawn over it.
    void checkCovered(int b) {
        const auto& items = model_.items;
        const ScreenItem& button = items[static_cast<size_t>(b)];
        for (size_t j = 0; j < items.size(); ++j) {
            const ScreenItem& other = items[j];
            const int o = static_cast<int>(j);
            // Counting just the items drawn later reports a pair once, at the lower button:
            // buttons 3 and 7 are found when b is 3 and skipped when b is 7.
            const bool over = other.kind == Kind::PICTURE ? o > b : other.touchable && o > b;
            if (!over || other.kind == Kind::TEXT || other.inCover || other.attached ||
                other.coverLevel != button.coverLevel || model_.isAncestor(o, b) ||
                model_.isAncestor(b, o) || !overlap(button.box, other.box, options_.tolerance)) {
                continue;
            }
            add(layout_rules::kButtonCovered, button, other.path,
                boxText(button.box) + " under " + boxText(other.box));
        }
    }

    // Whether the text sits on the picture: drawn before it, under its middle.
    bool sitsOn(const ScreenItem& text, int textIndex, int picture) const {
        // The middle decides: a text whose middle is off the picture is taken to run into it, not
        // to belong on it.
        const ScreenItem& p = model_.items[static_cast<size_t>(picture)];
        return picture < textIndex &&
               p.box.containsPoint(engine::Vec2(text.box.getMidX(), text.box.getMidY()));
    }

    void checkOverlaps(int t) {
        const auto& items = model_.items;
        const ScreenItem& text = items[static_cast<size_t>(t)];
        for (size_t j = 0; j < items.size(); ++j) {
            const ScreenItem& other = items[j];
            const int o = static_cast<int>(j);
            // A button without a picture shows nothing to run into, and a parent or child of the
            // text belongs with it. drawnOverlap stands last because it may loop over glyphs.
            if (o == t || other.inCover || other.attached ||
                (other.kind == Kind::BUTTON && !other.pictured) ||
                other.coverLevel != text.coverLevel || model_.isAncestor(o, t) ||
                model_.isAncestor(t, o) || !drawnOverlap(text, other, options_.tolerance)) {
                continue;
            }
            const std::string detail = boxText(text.box) + " and " + boxText(other.box);
            if (other.kind == Kind::TEXT) {
                if (o > t) {  // each pair once, the earlier drawn first
                    add(layout_rules::kTextsOverlap, text, other.path, detail);
                }
            } else if (!sitsOn(text, t, o)) {
                add(other.kind == Kind::BUTTON ? layout_rules::kTextOnButton
                                               : layout_rules::kTextOnPicture,
                    text, other.path, detail);
            }
        }
    }

    // The panel of a text is the last picture or button drawn under its middle (or the button
    // it belongs to); the text must lie on it.
    void checkPanel(int t) {
        const auto& items = model_.items;
        const ScreenItem& text = items[static_cast<size_t>(t)];
        // Stays -1 for a text on the bare background, which has no edge to run past.
        int panel = -1;
        for (int j = 0; j < t; ++j) {
            const ScreenItem& p = items[static_cast<size_t>(j)];
            if (p.kind == Kind::TEXT || (p.kind == Kind::BUTTON && !p.pictured) ||
                p.coverLevel != text.coverLevel || p.inCover ||
                (p.attached && !model_.isAncestor(j, t))) {
                continue;
            }
            if (sitsOn(text, t, j) || model_.isAncestor(j, t)) {
                // The loop does not stop at the first match, so the topmost one wins: with a card
                // at 2 and a plate at 5 both under text 8, the plate is the panel.
                panel = j;
            }
        }
        if (panel < 0) {
            return;
        }
        const ScreenItem& p = items[static_cast<size_t>(panel)];
        // On a dialog's panel the text must be the dialog node itself or lie below it in the tree.
        // One that fails here is not measured against the panel's edges as well.
        if (p.dialog != nullptr && !p.dialog->isAncestorOf(text.node) && p.dialog != text.node) {
            add(layout_rules::kTextOverDialog, text, p.path,
                boxText(text.box) + " on " + boxText(p.box));
        } else if (!within(text.box, p.box, options_.tolerance)) {
            add(layout_rules::kTextPastPanel, text, p.path,
                boxText(text.box) + " on " + boxText(p.box));
        }
    }

    const ScreenModel& model_;
    const LayoutCheckOptions& options_;
    std::vector<LayoutFinding> findings_;
};

}  // namespace

std::vector<LayoutFinding> checkLayout(const ScreenModel& model,
                                       const LayoutCheckOptions& options) {
    return Checker(model, options).run();
}
