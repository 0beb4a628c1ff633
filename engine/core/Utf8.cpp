/*
 * Converts between UTF-8 bytes and code points. The decoder takes the length from the lead byte,
 * gathers six bits from each following byte and then checks the value. A failure gives one U+FFFD
 * and advances by a single byte, so decoding resumes at the next valid lead byte.
 */
#include "engine/core/Utf8.h"

namespace engine {

bool utf8ToCodepoints(const std::string& text, std::u32string& out) {
    out.clear();
    bool ok = true;
    size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            // The bytes C3 A9 give 3 here, then (3 << 6) | 0x29 = 0xE9.
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // Reached by a continuation byte without a lead and by F8 to FF.
            out.push_back(0xFFFD);
            ok = false;
            ++i;
            continue;
        }
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<size_t>(k) >= n || (s[i + k] & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Besides broken sequences this refuses overlong forms (C0 80 would decode to 0),
        // surrogates and values past U+10FFFF.
        if (bad || (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ok = false;
            // Only the lead is skipped, so a cut-off E3 81 gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return ok;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Reverses the decoding: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string codepointsToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) {
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace engine
