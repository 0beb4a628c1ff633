/*
 * Turns a snapshot and its screen model into plain text that can be compared line by line. Sounds
 * come first, then the dialog, the stored values that changed and the items in the model's order.
 * Positions are rounded and texts escaped by the helpers, so that each entry keeps to one line and
 * tiny differences in layout do not show.
 */
#include "tools/screenshots/Snapshot.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int whole(float value) {
    return static_cast<int>(std::lround(value));
}

// Escaping the backslash as well keeps a real line break apart from a typed backslash and n. Other
// bytes pass unchanged, so UTF-8 text stays readable.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string place(const ScreenItem& item) {
    // Five ints of at most 11 characters and the fixed words come to 69 characters, so 96 is
    // enough.
    char text[96];
    std::snprintf(text, sizeof text, "at %d,%d size %dx%d z %d", whole(item.box.getMinX()),
                  whole(item.box.getMinY()), whole(item.box.size.width),
                  whole(item.box.size.height), item.z);
    return text;
}

}  // namespace

std::string Snapshot::render(const ScreenModel& model) const {
    std::string out = "# " + title + "\n";
    for (const Sound& sound : sounds) {
        out += (sound.loop ? "music " : "sound ") + sound.file + "\n";
    }
    if (!dialog.empty()) {
        out += "dialog";
        for (const std::string& text : dialog) {
            out += " " + quoted(text);
        }
        out += "\n";
    }
    // The keys of both stores together, so that added and removed entries are seen as well as
    // changed ones; the set also sorts them, which fixes the order of the lines.
    std::set<std::string> keys;
    for (const auto& [key, value] : storeBefore) {
        keys.insert(key);
    }
    for (const auto& [key, value] : storeAfter) {
        keys.insert(key);
    }
    for (const std::string& key : keys) {
        auto before = storeBefore.find(key);
        auto after = storeAfter.find(key);
        // A key missing on one side takes the kGone text there, so a new entry reads as kGone ->
        // value.
        const std::string was = before != storeBefore.end() ? before->second : kGone;
        const std::string now = after != storeAfter.end() ? after->second : kGone;
        if (was != now) {
            out += "stored " + key + ": " + quoted(was) + " -> " + quoted(now) + "\n";
        }
    }
    for (const ScreenItem& item : model.items) {
        std::string line;
        switch (item.kind) {
            case ScreenItem::Kind::TEXT: {
                char size[32];
                std::snprintf(size, sizeof size, "%d", whole(item.textSize));
                line = "text " + item.path + " " + quoted(item.text) + " font " + item.font + " " +
                       size;
                break;
            }
            case ScreenItem::Kind::PICTURE:
                line = "picture " + item.path + " " + item.picture;
                break;
            case ScreenItem::Kind::BUTTON:
                line = "button " + item.path + " " + item.picture;
                break;
        }
        line += " " + place(item);
        // Only departures from the usual are written: a fully opaque, enabled item ends after its
        // z.
        if (item.opacity != 255) {
            line += " opacity " + std::to_string(item.opacity);
        }
        if (!item.enabled) {
            line += " disabled";
        }
        out += line + "\n";
    }
    return out;
}
