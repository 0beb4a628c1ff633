#include "engine/render/FontAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Glyph pages start small and double (width, then height) up to the largest size; a full page
// of the largest size is followed by a new one.
constexpr int kFirstPageSize = 128;
constexpr int kLargestPageSize = 1024;
constexpr int kGlyphGap = 1;  // clear pixels between glyphs, so filtering never blends two

// Glyphs packed on shelves of pages shared by every font and size: one set of coverage pages for
// text (tinted when drawn) and one of colour pages for emoji. A glyph is written once, where it
// stays for the life of the page.
class GlyphPages {
public:
    explicit GlyphPages(Texture::Format format) : format_(format) {}

    // A free place for a w x h glyph; false when it is larger than a page.
    bool place(int w, int h, int& x, int& y, std::shared_ptr<Texture>& page) {
        if (w + kGlyphGap > kLargestPageSize || h + kGlyphGap > kLargestPageSize) {
            return false;
        }
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (page_ && fit(w, h, x, y)) {
                page = page_;
                return true;
            }
            if (page_ && (page_->getPixelsWide() < kLargestPageSize ||
                          page_->getPixelsHigh() < kLargestPageSize)) {
                int pw = page_->getPixelsWide(), ph = page_->getPixelsHigh();
                if (pw <= ph && pw < kLargestPageSize) {
                    pw *= 2;
                } else if (pw < kLargestPageSize || ph < kLargestPageSize / 2) {
                    ph *= 2;
                } else {
                    // A page as wide as it goes grows by a quarter of the largest at a time:
                    // the renderer's copy of a page is four bytes a pixel, and text that needs
                    // a few more shelves should not cost a whole half page of them.
                    ph = std::min(kLargestPageSize, ph + kLargestPageSize / 4);
                }
                page_->grow(pw, ph);
                continue;
            }
            int size = kFirstPageSize;
            while (size < kLargestPageSize && (size < w + kGlyphGap || size < h + kGlyphGap)) {
                size *= 2;
            }
            page_ = format_ == Texture::Format::COVERAGE
                        ? Texture::createCoverage(size, size)
                        : std::make_shared<Texture>(Image(size, size), "glyphs");
            shelves_.clear();
            used_ = 0;
        }
        return false;
    }

    void clear() {
        page_.reset();
        shelves_.clear();
        used_ = 0;
    }

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;
    };

    // A place on a shelf of about the glyph's height, or on a new shelf, within the page as it
    // is now.
    bool fit(int w, int h, int& x, int& y) {
        const int pw = page_->getPixelsWide(), ph = page_->getPixelsHigh();
        Shelf* best = nullptr;
        for (Shelf& shelf : shelves_) {
            if (shelf.height >= h && shelf.height <= h + h / 3 + 2 &&
                shelf.x + w + kGlyphGap <= pw && (best == nullptr || shelf.height < best->height)) {
                best = &shelf;
            }
        }
        if (best == nullptr) {
            if (used_ + h + kGlyphGap > ph || w + kGlyphGap > pw) {
                return false;
            }
            shelves_.push_back(Shelf{used_, h, 0});
            used_ += h + kGlyphGap;
            best = &shelves_.back();
        }
        x = best->x;
        y = best->y;
        best->x += w + kGlyphGap;
        return true;
    }

    Texture::Format format_;
    std::shared_ptr<Texture> page_;
    std::vector<Shelf> shelves_;
    int used_ = 0;  // rows taken by shelves
};

GlyphPages& coveragePages() {
    static auto* pages = new GlyphPages(Texture::Format::COVERAGE);
    return *pages;
}
GlyphPages& colourPages() {
    static auto* pages = new GlyphPages(Texture::Format::RGBA);
    return *pages;
}

// Font names that the assets may not carry, and the installed font standing in for each (the
// game fills it through FontResolver::setAlias). Anything else unknown gets the default.
std::map<std::string, std::string>& aliases() {
    static std::map<std::string, std::string> table;
    return table;
}
const char* kDefaultPattern = "Noto Sans CJK JP";

#ifdef __EMSCRIPTEN__
// A page has no installed fonts to ask fontconfig about: the web site carries cut-down copies
// of the installed faces the patterns name, under these asset names.
// The traditional face comes after the game starts on a device of another language; until
// then a copy cut down to the language choice's prompt stands in for it.
FontFace matchPattern(const std::string& pattern) {
    struct WebFont {
        const char* family;
        const char* file;
        const char* standIn;
    };
    static const WebFont kWebFonts[] = {
        {"Noto Sans CJK TC", "fonts/web/NotoSansCJK-TC.otf", "fonts/web/NotoSansCJK-TC-start.otf"},
        {"Noto Sans CJK", "fonts/web/NotoSansCJK-JP.otf", nullptr},
        {"Noto Color Emoji", "fonts/web/NotoColorEmoji.ttf", nullptr},
    };
    const FileUtils& files = FileUtils::getInstance();
    FontFace face;
    for (const WebFont& font : kWebFonts) {
        if (pattern.rfind(font.family, 0) == 0) {
            face.path = files.fullPathForFilename(font.file);
            if (face.path.empty() && font.standIn != nullptr) {
                face.path = files.fullPathForFilename(font.standIn);
            }
            break;
        }
    }
    return face;
}
#else
FontFace matchPattern(const std::string& pattern) {
    FontFace face;
    if (!FcInit()) {
        return face;
    }
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (pat == nullptr) {
        return face;
    }
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            face.path = reinterpret_cast<const char*>(file);
        }
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            face.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return face;
}
#endif

bool ensureTtf() {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        log("FontAtlas: SDL_ttf cannot start: %s", TTF_GetError());
        return false;
    }
    return true;
}

}  // namespace

namespace {

std::map<std::string, FontFace>& resolved() {
    static auto* cache = new std::map<std::string, FontFace>();
    return *cache;
}

}  // namespace

FontFace FontResolver::resolve(const std::string& font) {
    std::map<std::string, FontFace>& cache = resolved();
    auto cached = cache.find(font);
    if (cached != cache.end()) {
        return cached->second;
    }
    FontFace face;
    std::string inAssets = font.empty() ? "" : FileUtils::getInstance().fullPathForFilename(font);
    if (!inAssets.empty()) {
        face.path = inAssets;
    } else {
        auto alias = aliases().find(font);
        face = matchPattern(alias != aliases().end() ? alias->second : kDefaultPattern);
    }
    cache[font] = face;
    return face;
}

const std::vector<FontFace>& FontResolver::fallbacks() {
    static std::vector<FontFace> faces = [] {
        std::vector<FontFace> out;
        for (const char* pattern : {"Noto Sans CJK JP", "Noto Color Emoji"}) {
            FontFace f = matchPattern(pattern);
            if (!f.path.empty()) {
                out.push_back(f);
            }
        }
        return out;
    }();
    return faces;
}

void FontResolver::warmUp() {
    fallbacks();
}

void FontResolver::setAlias(const std::string& fontFile, const std::string& pattern) {
    aliases()[fontFile] = pattern;
}

namespace {

// A font file in memory, opened once and shared by every size drawn from it: mapped where the
// system can map files (only the pages FreeType reads come in, once), read whole elsewhere.
// Each face of it is opened once too, and set to the size of the atlas using it at the time.
// Kept for the life of the process, as the fonts reading it are.
class FontFile {
public:
    static const FontFile* open(const std::string& path) {
        static auto* files = new std::map<std::string, std::unique_ptr<FontFile>>();
        auto it = files->find(path);
        if (it == files->end()) {
            std::unique_ptr<FontFile> file(new FontFile());
            if (!file->load(path)) {
                file.reset();
            }
            it = files->emplace(path, std::move(file)).first;
        }
        return it->second.get();
    }
    // The face at `index`, set to `pixelSize`; null when it cannot be opened.
    TTF_Font* faceAt(int index, int pixelSize) const {
        auto it = faces_.find(index);
        if (it == faces_.end()) {
            SDL_RWops* rw = SDL_RWFromConstMem(data_, static_cast<int>(size_));
            TTF_Font* font = rw != nullptr ? TTF_OpenFontIndexRW(rw, 1, pixelSize, index) : nullptr;
            if (font != nullptr) {
                TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
            }
            releaseMappedPages();
            it = faces_.emplace(index, Face{font, pixelSize}).first;
        }
        Face& face = it->second;
        if (face.font != nullptr && face.size != pixelSize) {
            TTF_SetFontSize(face.font, pixelSize);
            face.size = pixelSize;
        }
        return face.font;
    }

private:
    // Opening a face reads tables all through the mapped file once (the collection's faces, the
    // character maps, the outline indexes); those pages are let go again, and what the glyphs
    // need later is read back from the page cache when it is touched.
    void releaseMappedPages() const {
#ifndef __EMSCRIPTEN__
        if (bytes_.empty() && data_ != nullptr && size_ > 0) {
            ::madvise(const_cast<uint8_t*>(data_), size_, MADV_DONTNEED);
        }
#endif
    }

    bool load(const std::string& path) {
#ifndef __EMSCRIPTEN__
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            void* mapped = MAP_FAILED;
            if (::fstat(fd, &st) == 0 && st.st_size > 0) {
                mapped =
                    ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            }
            ::close(fd);
            if (mapped != MAP_FAILED) {
                data_ = static_cast<const uint8_t*>(mapped);
                size_ = static_cast<size_t>(st.st_size);
                return size_ <= static_cast<size_t>(INT32_MAX);
            }
        }
#endif
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return false;
        }
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        data_ = reinterpret_cast<const uint8_t*>(bytes_.data());
        size_ = bytes_.size();
        return size_ > 0 && size_ <= static_cast<size_t>(INT32_MAX);
    }

    struct Face {
        TTF_Font* font = nullptr;
        int size = 0;
    };
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::vector<char> bytes_;
    mutable std::map<int, Face> faces_;
};

}  // namespace

// A face of a font file at the size of one atlas.
struct FontAtlas::SizedFace {
    const FontFile* file = nullptr;
    int index = 0;
    int pixelSize = 0;
    TTF_Font* get() const { return file->faceAt(index, pixelSize); }
};

namespace {

bool openFace(const FontFace& face, int pixelSize, FontAtlas::SizedFace& out) {
    const FontFile* file = FontFile::open(face.path);
    if (file == nullptr || file->faceAt(face.index, pixelSize) == nullptr) {
        return false;
    }
    out = FontAtlas::SizedFace{file, face.index, pixelSize};
    return true;
}

std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>>& atlasCache() {
    static auto* cache = new std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>>();
    return *cache;
}
std::set<std::string>& reportedFonts() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

std::vector<FontAtlas::SizedFace> FontAtlas::openFallbacks(const FontFace& face, bool opened,
                                                           int pixelSize) {
    std::vector<SizedFace> fallbacks;
    for (const FontFace& fb : FontResolver::fallbacks()) {
        if (fb.path == face.path && fb.index == face.index && opened) {
            continue;
        }
        SizedFace f;
        if (openFace(fb, pixelSize, f)) {
            fallbacks.push_back(f);
        }
    }
    return fallbacks;
}

void FontAtlas::setFaces(const SizedFace& main, std::vector<SizedFace> fallbacks) {
    font_ = std::make_unique<SizedFace>(main);
    TTF_Font* f = main.get();
    ascent_ = static_cast<float>(TTF_FontAscent(f));
    descent_ = static_cast<float>(-TTF_FontDescent(f));
    lineHeight_ = static_cast<float>(TTF_FontLineSkip(f));
    fallbackScales_.clear();
    for (const SizedFace& fb : fallbacks) {
        // Bitmap fonts (colour emoji) come at one fixed size and are scaled to this one.
        int h = TTF_FontHeight(fb.get());
        float wanted = ascent_ + descent_;
        fallbackScales_.push_back(h > 0 && std::abs(h - wanted) > 2.0f ? wanted / h : 1.0f);
    }
    fallbackFonts_ = std::move(fallbacks);
}

FontAtlas* FontAtlas::get(const std::string& font, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(font, pixelSize);
    auto& cache = atlasCache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second.get();
    }
    if (!ensureTtf()) {
        return nullptr;
    }
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->pixelSize_ = pixelSize;
    FontFace face = FontResolver::resolve(font);
    SizedFace main;
    bool opened = !face.path.empty() && openFace(face, pixelSize, main);
    if (!face.path.empty() && !opened && reportedFonts().insert(font).second) {
        log("FontAtlas: cannot open font %s (%s): %s", font.c_str(), face.path.c_str(),
            TTF_GetError());
    }
    std::vector<SizedFace> fallbacks = openFallbacks(face, opened, pixelSize);
    if (!opened) {
        if (fallbacks.empty()) {
            if (reportedFonts().insert(font + "#none").second) {
                log("FontAtlas: no usable font for %s", font.c_str());
            }
            cache[key] = nullptr;
            return nullptr;
        }
        main = fallbacks.front();
        fallbacks.erase(fallbacks.begin());
    }
    if (opened) {
        atlas->face_ = face;
    }
    atlas->setFaces(main, std::move(fallbacks));
    FontAtlas* raw = atlas.get();
    cache[key] = std::move(atlas);
    return raw;
}

void FontResolver::refresh() {
    resolved().clear();
    auto& cache = atlasCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second == nullptr) {
            it = cache.erase(it);
            continue;
        }
        it->second->reopen(it->first.first);
        ++it;
    }
}

void FontAtlas::reopen(const std::string& font) {
    FontFace face = FontResolver::resolve(font);
    if (face.path.empty() || (face.path == face_.path && face.index == face_.index)) {
        return;
    }
    SizedFace main;
    if (!openFace(face, pixelSize_, main)) {
        return;
    }
    face_ = face;
    setFaces(main, openFallbacks(face, true, pixelSize_));
    // Glyphs drawn so far came from the face it had, or from a fallback for those it lacked;
    // their places in the pages stay with the labels already showing them.
    glyphs_.clear();
    kerning_.clear();
}

void FontAtlas::clearCache() {
    atlasCache().clear();
    coveragePages().clear();
    colourPages().clear();
}

// The faces stay open for the other sizes of their files.
FontAtlas::~FontAtlas() = default;

const FontAtlas::Glyph& FontAtlas::glyph(char32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) {
        return it->second;
    }
    Glyph g;
    render(codepoint, g);
    return glyphs_.emplace(codepoint, std::move(g)).first->second;
}

float FontAtlas::kerning(char32_t left, char32_t right) {
    if (!font_) {
        return 0.0f;
    }
    // Kept, as the shared face may be at another size the next time.
    const uint64_t pair = (static_cast<uint64_t>(left) << 32) | right;
    auto it = kerning_.find(pair);
    if (it == kerning_.end()) {
        int k = TTF_GetFontKerningSizeGlyphs32(font_->get(), left, right);
        it = kerning_.emplace(pair, static_cast<float>(std::max(-1000, std::min(1000, k)))).first;
    }
    return it->second;
}

bool FontAtlas::render(char32_t cp, Glyph& out) {
    if (cp == U'\n' || cp == U'\r') {
        return false;
    }
    TTF_Font* font = font_ ? font_->get() : nullptr;
    float scale = 1.0f;
    bool fromFallback = false;
    if (font == nullptr || !TTF_GlyphIsProvided32(font, cp)) {
        for (size_t i = 0; i < fallbackFonts_.size(); ++i) {
            if (TTF_GlyphIsProvided32(fallbackFonts_[i].get(), cp)) {
                font = fallbackFonts_[i].get();
                scale = fallbackScales_[i];
                fromFallback = true;
                break;
            }
        }
    }
    if (font == nullptr) {
        return false;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
        return false;
    }
    out.advance = static_cast<float>(advance) * scale;
    if (cp == U' ' || cp == U'\t' || cp == 0x3000) {
        return true;
    }
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return true;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (rgba == nullptr) {
        return true;
    }
    // Crop to the pixels that show.
    SDL_LockSurface(rgba);
    const auto* px = static_cast<const uint8_t*>(rgba->pixels);
    int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
    bool colored = false;
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = px + static_cast<size_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const uint8_t* p = row + x * 4;
            if (p[3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                if (p[0] != p[1] || p[1] != p[2] || p[0] < 250) {
                    colored = true;
                }
            }
        }
    }
    if (x1 < x0 || y1 < y0) {
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return true;
    }
    int w = x1 - x0 + 1;
    int h = y1 - y0 + 1;
    int ax = 0, ay = 0;
    std::shared_ptr<Texture> page;
    const bool keepColours = colored && fromFallback;
    if (!(keepColours ? colourPages() : coveragePages()).place(w, h, ax, ay, page)) {
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return true;
    }
    const uint8_t* origin = px + static_cast<size_t>(y0) * rgba->pitch + x0 * 4;
    if (keepColours) {
        page->writePixels(ax, ay, w, h, origin, rgba->pitch);
    } else {
        // Text keeps only its coverage: the alpha of SDL_ttf's white glyph.
        std::vector<uint8_t> coverage(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = origin + static_cast<size_t>(y) * rgba->pitch;
            for (int x = 0; x < w; ++x) {
                coverage[static_cast<size_t>(y) * w + x] = row[x * 4 + 3];
            }
        }
        page->writePixels(ax, ay, w, h, coverage.data(), w);
    }
    int fontAscent = TTF_FontAscent(font);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);

    out.hasBitmap = true;
    out.colored = keepColours;
    out.page = page;
    out.rect = Rect(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(w),
                    static_cast<float>(h));
    out.left = (static_cast<float>(x0) + static_cast<float>(std::min(0, minx))) * scale;
    out.top = static_cast<float>(fontAscent - y0) * scale;
    out.width = static_cast<float>(w) * scale;
    out.height = static_cast<float>(h) * scale;
    if (scale != 1.0f) {
        // Scaled bitmap glyphs sit on the baseline like the text around them.
        out.top = out.height * ascent_ / std::max(1.0f, ascent_ + descent_);
    }
    return true;
}

}  // namespace engine
