/*
 * Passes a fixed table of font names and fontconfig patterns, row by row, to the framework's font
 * resolver, so one call registers them all.
 */
#include "game/shell/GameFonts.h"

#include "engine/render/FontAtlas.h"

namespace GameFonts {

namespace {

struct Alias {
    const char* font;
    const char* pattern;  // fontconfig pattern of the installed font
};

// Three names share one pattern, the Japanese family with no style given.
constexpr Alias kAliases[] = {
    {"fonts/GenYoGothicTW-Medium.ttf", "Noto Sans CJK TC:style=Medium"},
    {"fonts/JK_Gothic_M.ttf", "Noto Sans CJK JP:style=Medium"},
    {"Thonburi", "Noto Sans CJK JP"},
    {"Arial", "Noto Sans CJK JP"},
    {"Helvetica", "Noto Sans CJK JP"},
};

}  // namespace

void registerAliases() {
    for (const Alias& alias : kAliases) {
        engine::FontResolver::setAlias(alias.font, alias.pattern);
    }
}

}  // namespace GameFonts
