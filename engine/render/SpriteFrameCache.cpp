/*
 * Turns plist atlases into named sprite frames. An atlas is located, read and parsed into a small
 * value tree, which yields the path of its picture; once that texture is loaded, the frames are
 * checked against it and entered by name. The batch route guesses each picture from the raw text,
 * so that decoding can run during the parse, and corrects the guess afterwards. framesByFile_ is
 * both the record of loaded atlases and the list of names to drop with one.
 */
#include "engine/render/SpriteFrameCache.h"

#include <algorithm>

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/WorkerThreads.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace atlas_plist {

// The parts of a property list an atlas uses.
struct PlistValue;
using PlistDict = std::map<std::string, PlistValue>;
struct PlistValue {
    std::variant<std::string, double, bool, PlistDict, std::vector<PlistValue>> value;

    const PlistDict* dict() const { return std::get_if<PlistDict>(&value); }
    std::string text() const {
        if (const auto* s = std::get_if<std::string>(&value)) {
            return *s;
        }
        if (const auto* d = std::get_if<double>(&value)) {
            return std::to_string(*d);
        }
        return {};
    }
    // Strings go through atof, which reads the leading number and gives 0 when there is none:
    // "12.5" gives 12.5, "abc" gives 0. Dictionaries and arrays also give 0.
    double number() const {
        if (const auto* d = std::get_if<double>(&value)) {
            return *d;
        }
        if (const auto* s = std::get_if<std::string>(&value)) {
            return std::atof(s->c_str());
        }
        if (const auto* b = std::get_if<bool>(&value)) {
            return *b ? 1.0 : 0.0;
        }
        return 0.0;
    }
    bool boolean() const {
        if (const auto* b = std::get_if<bool>(&value)) {
            return *b;
        }
        return number() != 0.0;
    }
};

}  // namespace atlas_plist

namespace {

using atlas_plist::PlistDict;
using atlas_plist::PlistValue;

// Recurses through dictionaries and arrays, choosing the kind of node by tag name. The result
// holds copies of the text, so it outlives the XML document.
PlistValue parseValue(const tinyxml2::XMLElement* e) {
    PlistValue v;
    std::string tag = e->Name();
    if (tag == "dict") {
        PlistDict d;
        for (const auto* k = e->FirstChildElement(); k != nullptr; k = k->NextSiblingElement()) {
            if (std::string(k->Name()) != "key") {
                continue;
            }
            const auto* val = k->NextSiblingElement();
            if (val == nullptr) {
                break;
            }
            // A key that occurs twice keeps its last value. GetText is null for an empty element,
            // and a string can't be built from null.
            d[k->GetText() != nullptr ? k->GetText() : ""] = parseValue(val);
            // Moves onto the value, so that the loop's own step lands on the element after the
            // pair.
            k = val;
        }
        v.value = std::move(d);
    } else if (tag == "array") {
        std::vector<PlistValue> a;
        for (const auto* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
            a.push_back(parseValue(c));
        }
        v.value = std::move(a);
    } else if (tag == "true" || tag == "false") {
        v.value = tag == "true";
    } else if (tag == "integer" || tag == "real") {
        v.value = std::atof(e->GetText() != nullptr ? e->GetText() : "0");
    } else {
        v.value = std::string(e->GetText() != nullptr ? e->GetText() : "");
    }
    return v;
}

// "{{1,2},{3,4}}" -> 1 2 3 4.
std::vector<float> numbersIn(const std::string& s) {
    // Characters between numbers, such as braces and commas, are skipped without checking the
    // nesting; the callers check how many numbers came out.
    std::vector<float> out;
    const char* p = s.c_str();
    while (*p != '\0') {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.' || *p == '+') {
            char* end = nullptr;
            float f = std::strtof(p, &end);
            // A lone sign or dot is no number, and strtof then leaves end at p; without this step
            // the loop would never advance.
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(f);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

Rect rectFrom(const std::string& s) {
    auto n = numbersIn(s);
    return n.size() >= 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect();
}
Vec2 pointFrom(const std::string& s) {
    auto n = numbersIn(s);
    return n.size() >= 2 ? Vec2(n[0], n[1]) : Vec2();
}
Size sizeFrom(const std::string& s) {
    auto n = numbersIn(s);
    return n.size() >= 2 ? Size(n[0], n[1]) : Size();
}

std::string get(const PlistDict& d, const std::string& key) {
    auto it = d.find(key);
    return it != d.end() ? it->second.text() : std::string();
}
double num(const PlistDict& d, const std::string& key) {
    auto it = d.find(key);
    return it != d.end() ? it->second.number() : 0.0;
}
// A number as a float; one beyond the float range becomes infinity (and is refused later)
// rather than an undefined conversion.
float fnum(const PlistDict& d, const std::string& key) {
    double value = num(d, key);
    // NaN and infinities skip this branch, since a float can hold them. A finite 1e39 exceeds the
    // float maximum of about 3.4e38 and becomes infinity, which isSane turns down.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}
bool flag(const PlistDict& d, const std::string& key) {
    auto it = d.find(key);
    return it != d.end() && it->second.boolean();
}

// Largest coordinate or size a frame may carry: far beyond any texture, well inside int.
constexpr float kMaxFrameNumber = 1 << 24;

bool isSane(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxFrameNumber;
}

// The slash stays on, so a file name can be appended directly: "ui/icons.plist" gives "ui/", and a
// path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Accepts a plist element around the dictionary or a bare dict as the root element. On failure it
// logs one line and leaves root as it was.
bool parsePlist(const std::string& text, PlistDict& root, const std::string& source) {
    tinyxml2::XMLDocument doc;
    if (text.empty() || doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        log("SpriteFrameCache: malformed plist %s", source.c_str());
        return false;
    }
    const tinyxml2::XMLElement* top = doc.RootElement();
    if (top != nullptr && std::string(top->Name()) == "plist") {
        top = top->FirstChildElement("dict");
    }
    if (top == nullptr || std::string(top->Name()) != "dict") {
        log("SpriteFrameCache: %s holds no dictionary", source.c_str());
        return false;
    }
    PlistValue v = parseValue(top);
    root = *v.dict();
    return true;
}

}  // namespace

// An atlas read and parsed, its frames not added yet.
struct SpriteFrameCache::Atlas {
    std::string plist;        // as named: the key its frames are kept under
    std::string fullPath;     // where it was found
    std::string textureFile;  // the picture asked for, if any
    std::string text;         // its contents, until parsed
    std::string picture;      // the picture its frames are on
    PlistDict root;
    bool parsed = false;
    bool ok = false;
};

namespace {

// The text of the <string> right after <key>KEY</key> in a plist, found without parsing it;
// empty when there is none (or it holds markup, which only a parse reads right).
std::string scanString(const std::string& text, const std::string& key) {
    const std::string marker = "<key>" + key + "</key>";
    size_t at = text.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    at = text.find_first_not_of(" \t\r\n", at + marker.size());
    const std::string open = "<string>";
    if (at == std::string::npos || text.compare(at, open.size(), open) != 0) {
        return {};
    }
    at += open.size();
    const size_t end = text.find('<', at);
    // Nine is the length of the closing tag. Anything else here is a comment, CDATA or a nested
    // element, and the scan gives up.
    if (end == std::string::npos || text.compare(end, 9, "</string>") != 0) {
        return {};
    }
    std::string value = text.substr(at, end - at);
    // An ampersand starts an entity that only the parser decodes, so such a name counts as not
    // found.
    return value.find('&') == std::string::npos ? value : std::string();
}

// The picture an atlas's frames are on: the one asked for, else the one its metadata names
// (beside the atlas), else the one of its own name beside it.
std::string pictureOf(const std::string& fullPath, const std::string& textureFile,
                      const std::string& named) {
    if (!textureFile.empty()) {
        return textureFile;
    }
    if (!named.empty()) {
        return directoryOf(fullPath) + named;
    }
    // "ui/icons.plist" becomes "ui/icons.png"; a path without a dot just gets ".png" added, as
    // substr then takes it whole.
    return fullPath.substr(0, fullPath.find_last_of('.')) + ".png";
}

}  // namespace

bool SpriteFrameCache::readAtlas(Atlas& atlas) {
    atlas.text = FileUtils::getInstance().getStringFromFile(atlas.fullPath);
    return parseAtlas(atlas);
}

bool SpriteFrameCache::parseAtlas(Atlas& atlas) {
    atlas.parsed = true;
    atlas.ok = parsePlist(atlas.text, atlas.root, atlas.plist);
    // The text goes as soon as the parse is over, failed or not, since a batch holds many atlases
    // at once.
    atlas.text.clear();
    atlas.text.shrink_to_fit();
    if (!atlas.ok) {
        return false;
    }
    std::string named;
    auto meta = atlas.root.find("metadata");
    if (meta != atlas.root.end() && meta->second.dict() != nullptr) {
        named = get(*meta->second.dict(), "textureFileName");
        // scannedPicture tries the same two names in the same order; if they differed, the batch
        // load would decode one picture and then need another.
        if (named.empty()) {
            named = get(*meta->second.dict(), "realTextureFileName");
        }
    }
    atlas.picture = pictureOf(atlas.fullPath, atlas.textureFile, named);
    return true;
}

bool SpriteFrameCache::findAtlas(Atlas& atlas) const {
    atlas.fullPath = FileUtils::getInstance().fullPathForFilename(atlas.plist);
    if (atlas.fullPath.empty()) {
        log("SpriteFrameCache: atlas not found: %s", atlas.plist.c_str());
        return false;
    }
    return true;
}

// Allocated once and never deleted, so that code running during program exit can still use it.
SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache* cache = new SpriteFrameCache();
    return *cache;
}

size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, "");
}

size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                                 const std::string& textureFile) {
    if (isSpriteFramesWithFileLoaded(plist)) {
        return framesByFile_[plist].size();
    }
    Atlas atlas;
    atlas.plist = plist;
    atlas.textureFile = textureFile;
    // The order matters: findAtlas sets the path that readAtlas opens. If either fails, no texture
    // is loaded and no frame is added.
    if (!findAtlas(atlas) || !readAtlas(atlas)) {
        return 0;
    }
    std::shared_ptr<Texture> texture = TextureCache::getInstance().addImage(atlas.picture);
    if (!texture) {
        log("SpriteFrameCache: texture of %s missing: %s", plist.c_str(), atlas.picture.c_str());
        return 0;
    }
    return addFrames(atlas, texture);
}

namespace {

// The picture of an atlas as its text names it, found before the text is parsed so that it can
// decode meanwhile; the parse checks it.
std::string scannedPicture(const std::string& fullPath, const std::string& text) {
    // The scan sees the whole text, not just the metadata dictionary, which is why the parse has
    // the last word.
    std::string named = scanString(text, "textureFileName");
    if (named.empty()) {
        named = scanString(text, "realTextureFileName");
    }
    return pictureOf(fullPath, "", named);
}

}  // namespace

void SpriteFrameCache::prefetchPictures(const std::vector<std::string>& plists) {
    std::vector<std::string> pictures;
    for (const std::string& plist : plists) {
        Atlas atlas;
        atlas.plist = plist;
        // findAtlas comes last, so atlases that are loaded or already read ahead cost no file
        // search.
        if (isSpriteFramesWithFileLoaded(plist) || readAhead_.count(plist) != 0 ||
            !findAtlas(atlas)) {
            continue;
        }
        std::string text = FileUtils::getInstance().getStringFromFile(atlas.fullPath);
        pictures.push_back(scannedPicture(atlas.fullPath, text));
        readAhead_[plist] = std::move(text);
    }
    TextureCache::getInstance().prefetch(pictures);
}

size_t SpriteFrameCache::addSpriteFramesWithFiles(const std::vector<std::string>& plists,
                                                  const std::function<bool()>& whileWaiting) {
    // Entry i of both lists belongs to the same atlas, so they have to grow together.
    std::vector<Atlas> atlases;
    std::vector<std::string> pictures;
    for (const std::string& plist : plists) {
        // The second test catches a name given twice in this call, which framesByFile_ can't know
        // of yet.
        if (isSpriteFramesWithFileLoaded(plist) ||
            std::any_of(atlases.begin(), atlases.end(),
                        [&](const Atlas& a) { return a.plist == plist; })) {
            continue;
        }
        Atlas atlas;
        atlas.plist = plist;
        if (!findAtlas(atlas)) {
            continue;
        }
        if (auto ahead = readAhead_.find(plist); ahead != readAhead_.end()) {
            atlas.text = std::move(ahead->second);
            // The text has been moved out, so the emptied entry must not stay to be found again.
            readAhead_.erase(ahead);
        } else {
            atlas.text = FileUtils::getInstance().getStringFromFile(atlas.fullPath);
        }
        pictures.push_back(scannedPicture(atlas.fullPath, atlas.text));
        atlases.push_back(std::move(atlas));
    }
    // This thread parses the atlases while the workers decode the pictures, then does the
    // caller's work.
    size_t nextParse = 0;
    // Parses one atlas per call, so the waiting code regains control between them. The shared
    // index gives each atlas exactly one parse, whether during the wait or after it.
    auto parseNext = [&] {
        if (nextParse >= atlases.size()) {
            return false;
        }
        parseAtlas(atlases[nextParse++]);
        return true;
    };
    bool callerWorks = static_cast<bool>(whileWaiting);
    auto sideWork = [&] {
        if (parseNext()) {
            return true;
        }
        // The left side short-circuits, so whileWaiting is not called again after it has returned
        // false.
        callerWorks = callerWorks && whileWaiting();
        return callerWorks;
    };
    TextureCache& textures = TextureCache::getInstance();
    textures.preload(pictures, sideWork);
    // The wait may end before the parses do. The remaining atlases are finished here; otherwise
    // their ok would still be false and the loop below would skip them.
    while (parseNext()) {
    }
    size_t added = 0;
    // Frames are added in the order of the request, so when two atlases share a frame name, the
    // later one wins.
    for (size_t i = 0; i < atlases.size(); ++i) {
        const Atlas& atlas = atlases[i];
        if (!atlas.ok) {
            continue;
        }
        // The picture the parse found, should the text have misled the scan.
        std::shared_ptr<Texture> texture = atlas.picture == pictures[i]
                                               ? textures.getTextureForKey(atlas.picture)
                                               : textures.addImage(atlas.picture);
        if (!texture) {
            log("SpriteFrameCache: texture of %s missing: %s", atlas.plist.c_str(),
                atlas.picture.c_str());
            continue;
        }
        added += addFrames(atlas, texture);
    }
    // The parsed trees would otherwise live until the return, after releaseFreeMemory has already
    // run.
    atlases.clear();
    releaseFreeMemory();
    return added;
}

size_t SpriteFrameCache::addSpriteFramesWithContent(const std::string& plistText,
                                                    std::shared_ptr<Texture> texture,
                                                    const std::string& source) {
    if (!texture) {
        log("SpriteFrameCache: no texture for %s", source.c_str());
        return 0;
    }
    Atlas atlas;
    atlas.plist = source;
    if (!parsePlist(plistText, atlas.root, source)) {
        return 0;
    }
    return addFrames(atlas, texture);
}

size_t SpriteFrameCache::addFrames(const Atlas& atlas, const std::shared_ptr<Texture>& texture) {
    const PlistDict& root = atlas.root;
    const std::string& source = atlas.plist;
    auto framesIt = root.find("frames");
    if (framesIt == root.end() || framesIt->second.dict() == nullptr) {
        log("SpriteFrameCache: %s has no frames", source.c_str());
        return 0;
    }
    // Without a metadata dictionary the format stays 0. The range test below is negated as a
    // whole, because NaN fails both comparisons and so ends up refused.
    double formatNumber = 0.0;
    auto meta = root.find("metadata");
    if (meta != root.end() && meta->second.dict() != nullptr) {
        formatNumber = num(*meta->second.dict(), "format");
    }
    // Checked as a number first: 3e111 or NaN would not survive a cast to int.
    if (!(formatNumber >= 0.0 && formatNumber <= 3.0) || formatNumber != std::floor(formatNumber)) {
        log("SpriteFrameCache: %s has unsupported format %g", source.c_str(), formatNumber);
        return 0;
    }
    const int format = static_cast<int>(formatNumber);
    size_t added = 0;
    for (const auto& [name, value] : *framesIt->second.dict()) {
        const PlistDict* d = value.dict();
        if (d == nullptr) {
            continue;
        }
        auto frame = std::make_shared<SpriteFrame>();
        frame->texture = texture;
        frame->name = name;
        std::vector<std::string> aliases;
        if (format == 0) {
            frame->rect = Rect(fnum(*d, "x"), fnum(*d, "y"), fnum(*d, "width"), fnum(*d, "height"));
            frame->offset = Vec2(fnum(*d, "offsetX"), fnum(*d, "offsetY"));
            frame->originalSize = Size(fnum(*d, "originalWidth"), fnum(*d, "originalHeight"));
        } else if (format == 1 || format == 2) {
            frame->rect = rectFrom(get(*d, "frame"));
            frame->rotated = format == 2 && flag(*d, "rotated");
            frame->offset = pointFrom(get(*d, "offset"));
            frame->originalSize = sizeFrom(get(*d, "sourceSize"));
        } else {
            // textureRect gives the place in the texture; spriteSize, when present, gives the
            // size. With textureRect "{{8,8},{32,32}}" and spriteSize "{30,32}" the rect is 30 by
            // 32 at (8, 8).
            Size spriteSize = sizeFrom(get(*d, "spriteSize"));
            Rect textureRect = rectFrom(get(*d, "textureRect"));
            frame->rect =
                Rect(textureRect.origin, spriteSize.width > 0 ? spriteSize : textureRect.size);
            frame->rotated = flag(*d, "textureRotated");
            frame->offset = pointFrom(get(*d, "spriteOffset"));
            frame->originalSize = sizeFrom(get(*d, "spriteSourceSize"));
            auto al = d->find("aliases");
            if (al != d->end()) {
                if (const auto* list = std::get_if<std::vector<PlistValue>>(&al->second.value)) {
                    for (const auto& a : *list) {
                        aliases.push_back(a.text());
                    }
                }
            }
        }
        // An atlas may leave out the original size; the frame's own size then stands in. NaN isn't
        // caught here and goes on to the check below.
        if (frame->originalSize.width <= 0 || frame->originalSize.height <= 0) {
            frame->originalSize = frame->rect.size;
        }
        // Numbers that are not finite (NaN passes every comparison) or absurdly large would
        // reach integer pixel arithmetic when the frame is drawn: refuse the frame.
        if (!isSane(frame->rect.origin.x) || !isSane(frame->rect.origin.y) ||
            !isSane(frame->rect.size.width) || !isSane(frame->rect.size.height) ||
            !isSane(frame->offset.x) || !isSane(frame->offset.y) ||
            !isSane(frame->originalSize.width) || !isSane(frame->originalSize.height)) {
            log("SpriteFrameCache: frame %s of %s has a number out of range", name.c_str(),
                source.c_str());
            continue;
        }
        // A frame outside its texture would read garbage: refuse it.
        float w = frame->rotated ? frame->rect.size.height : frame->rect.size.width;
        // A picture of 30 by 40 that was packed rotated covers 40 by 30 in the texture, so the
        // bounds test swaps the sides.
        float h = frame->rotated ? frame->rect.size.width : frame->rect.size.height;
        // Half a pixel of slack is allowed. In a texture 64 wide, a frame 40 wide at x 24 ends at
        // 64 and passes; at x 25 it ends at 65 and is refused.
        if (frame->rect.origin.x < 0 || frame->rect.origin.y < 0 || w <= 0 || h <= 0 ||
            frame->rect.origin.x + w > texture->getPixelsWide() + 0.5f ||
            frame->rect.origin.y + h > texture->getPixelsHigh() + 0.5f) {
            log("SpriteFrameCache: frame %s of %s lies outside its texture", name.c_str(),
                source.c_str());
            continue;
        }
        // A frame already under this name is replaced; holders of the old one keep it through
        // their shared pointer.
        frames_[name] = frame;
        // Forgotten so that a later loss of this name is logged again.
        reportedMissing_.erase(name);
        framesByFile_[source].push_back(name);
        for (const auto& alias : aliases) {
            // An alias shares the frame object, so frame->name still gives the main name.
            frames_[alias] = frame;
            framesByFile_[source].push_back(alias);
        }
        ++added;
    }
    return added;
}

// An atlas of which no frame was accepted has no entry here and counts as not loaded, so asking
// for it again reads it again.
bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    auto it = framesByFile_.find(plist);
    return it != framesByFile_.end() && !it->second.empty();
}

// A null frame is ignored and leaves an existing one in place. framesByFile_ isn't touched, so no
// atlas is recorded as the owner.
void SpriteFrameCache::addSpriteFrame(std::shared_ptr<SpriteFrame> frame, const std::string& name) {
    if (frame) {
        frames_[name] = std::move(frame);
        reportedMissing_.erase(name);
    }
}

std::shared_ptr<SpriteFrame> SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it != frames_.end()) {
        return it->second;
    }
    // insert reports true only for a name not yet in the set, so a lookup repeated many times logs
    // one line.
    if (reportedMissing_.insert(name).second) {
        log("SpriteFrameCache: no sprite frame named %s", name.c_str());
    }
    return nullptr;
}

bool SpriteFrameCache::hasSpriteFrame(const std::string& name) const {
    return frames_.count(name) > 0;
}

// Only this one name goes: aliases of the frame still find it, and its atlas still counts as
// loaded.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = framesByFile_.find(plist);
    if (it == framesByFile_.end()) {
        return;
    }
    for (const auto& name : it->second) {
        frames_.erase(name);
    }
    // Comes last, since the loop above walks the list inside this entry.
    framesByFile_.erase(it);
}

void SpriteFrameCache::releaseSpriteFramesFromFile(const std::string& plist) {
    auto it = framesByFile_.find(plist);
    if (it == framesByFile_.end()) {
        return;
    }
    // Collected before the frames are removed, as the names lead to the textures only through
    // frames_. Being a set, it holds a texture shared by many frames once.
    std::set<Texture*> pages;
    for (const auto& name : it->second) {
        auto frame = frames_.find(name);
        if (frame != frames_.end() && frame->second && frame->second->texture) {
            pages.insert(frame->second->texture.get());
        }
    }
    removeSpriteFramesFromFile(plist);
    for (Texture* page : pages) {
        TextureCache::getInstance().removeTexture(page);
    }
}

// Textures stay in TextureCache. Clearing framesByFile_ as well lets the atlases be loaded again.
void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    framesByFile_.clear();
    reportedMissing_.clear();
    readAhead_.clear();
}

}  // namespace engine
