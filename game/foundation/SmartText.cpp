/*
 * Shows a string in a child label after cutting the colour tags out of it and keeping each tagged
 * stretch as a named index range. setString fills the label and the ranges, and the two
 * setTextColor overloads then use those ranges to colour single letters. Setters that can change
 * the label's measurements end in updateContentSizeWithLabel, which marks the widget for a refit
 * instead of doing it. The fit itself waits for adaptRenderers, which visit calls before drawing,
 * so a run of setters costs one fit. ignoreSize_ picks the direction: either the widget takes the
 * label's size, or the label is scaled to fill the widget.
 */
#include "game/foundation/SmartText.h"

#include "engine/platform/FileUtils.h"
#include "engine/render/FontAtlas.h"
#include "engine/ui/WidgetFactory.h"

namespace {

const std::u32string kOpenerPrefix = U"{tag=\"";
const std::u32string kOpenerEnd = U"\"}";
const std::u32string kCloser = U"{/tag}";
constexpr char kErrorText[] = "ERROR";

// Surrogates (0xD800 to 0xDFFF) and values above 0x10FFFF have no UTF-8 form, so a name holding
// one is refused.
bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// UTF-8 of a tag name; false for code points that have none.
bool nameToUtf8(const std::u32string& name, std::string& out) {
    for (char32_t c : name) {
        if (!isScalarValue(c))
            return false;
    }
    out = engine::codepointsToUtf8(name);
    return true;
}

// Registered as soon as this file is part of the program.
const bool kRegistered = (SmartText::registerWidgetType(), true);

}  // namespace

// updateContentSizeWithLabel reads both ignoreSize_ and label_, so the mode is set and the label
// created before it runs. The label becomes a child of the widget, and label_ is only a plain
// pointer to it.
SmartText::SmartText() {
    (void)kRegistered;
    ignoreSize_ = true;
    label_ = addChild(engine::Label::createWithSystemFont("", fontName_, fontSize_), -1);
    updateContentSizeWithLabel();
}

SmartText::~SmartText() = default;

std::unique_ptr<SmartText> SmartText::create() {
    return std::make_unique<SmartText>();
}

std::unique_ptr<SmartText> SmartText::create(const std::string& text, const std::string& fontName,
                                             float fontSize) {
    auto widget = std::make_unique<SmartText>();
    // The font goes first: setFontName decides type_, and setFontSize uses type_ to choose which
    // of the label's size setters to call.
    widget->setFontName(fontName);
    widget->setFontSize(fontSize);
    widget->setString(text);
    return widget;
}

void SmartText::registerWidgetType() {
    // The factory is given a function rather than an object, so each call builds a fresh widget in
    // its default state.
    engine::ui::WidgetFactory::getInstance().registerType(
        kTypeName, [] { return std::unique_ptr<engine::ui::Widget>(new SmartText()); });
}

// --- Text ---------------------------------------------------------------------------------------

void SmartText::setString(const std::string& text) {
    // Compared with the shown text: a tagged text never equals it and is parsed again.
    if (text == label_->getString())
        return;
    // Decoding goes into a local first, so a failure returns before the old ranges or the label
    // have been touched.
    std::u32string cps;
    if (!engine::utf8ToCodepoints(text, cps))
        return;

    tagRanges_.clear();
    bool error = false;
    // Each pass removes one opener and its closer. With Go {tag="red"}NOW{/tag}! the prefix is
    // found at 3 and erased, the name red ends at 6, and erasing name and opener end leaves Go
    // NOW{/tag}!. The closer is then at 6, so the range is 3 to 6 and the text Go NOW!. A closer
    // without an opener is never looked for and stays in the text as typed.
    for (;;) {
        const size_t o = cps.find(kOpenerPrefix);
        if (o == std::u32string::npos)
            break;
        cps.erase(o, kOpenerPrefix.size());
        const size_t nameEnd = cps.find(kOpenerEnd, o);
        if (nameEnd == std::u32string::npos) {
            error = true;
            break;
        }
        // The name may be empty: {tag=""} gives a range whose name is the empty string.
        const std::u32string name = cps.substr(o, nameEnd - o);
        cps.erase(o, name.size() + kOpenerEnd.size());
        const size_t e = cps.find(kCloser, o);
        if (e == std::u32string::npos) {
            error = true;
            break;
        }
        // Start and end are stored as indexes into the text without this pair's marks, so the
        // closer is erased here and the opener before e was searched.
        cps.erase(e, kCloser.size());
        TagRange range;
        if (!nameToUtf8(name, range.name)) {
            error = true;
            break;
        }
        range.start = static_cast<int>(o);
        range.end = static_cast<int>(e);
        tagRanges_.push_back(std::move(range));
    }

    // The label's children belong to the old text, so they are removed before the new text is set.
    label_->removeAllChildren();
    label_->setString(error ? std::string(kErrorText) : engine::codepointsToUtf8(cps));
    updateContentSizeWithLabel();
}

const std::string& SmartText::getString() const {
    return label_->getString();
}

int SmartText::getStringLength() const {
    return label_->getStringLength();
}

// --- Font and layout ----------------------------------------------------------------------------

void SmartText::setFontName(const std::string& name) {
    // An empty name skips the file lookup and takes the system font branch.
    if (!name.empty() && engine::FileUtils::getInstance().isFileExist(name)) {
        label_->setFontFile(name);
        // The size is applied again after each change of font, because the label has separate size
        // setters for font files and system fonts.
        label_->setFontSize(fontSize_);
        type_ = FontType::TTF;
    } else {
        // Leaving a font file for a system font: the label looks the font up again.
        label_->setSystemFontName(name);
        label_->setSystemFontSize(fontSize_);
        type_ = FontType::SYSTEM;
    }
    fontName_ = name;
    updateContentSizeWithLabel();
}

void SmartText::setFontSize(float size) {
    if (type_ == FontType::TTF)
        label_->setFontSize(size);
    else
        label_->setSystemFontSize(size);
    fontSize_ = size;
    updateContentSizeWithLabel();
}

void SmartText::setTextAreaSize(const engine::Size& size) {
    label_->setDimensions(size.width, size.height);
    // With a fixed widget size the text area also becomes the widget's own size. settingSize_
    // tells onContentSizeChanged that the change comes from here; the refit is requested below in
    // either mode.
    if (!ignoreSize_) {
        settingSize_ = true;
        setContentSize(size);
        settingSize_ = false;
    }
    updateContentSizeWithLabel();
}

engine::Size SmartText::getTextAreaSize() const {
    return label_->getDimensions();
}

void SmartText::setTextHorizontalAlignment(engine::TextHAlignment alignment) {
    // The label takes both alignments in one call, so the one that is not changing is read back
    // and passed along.
    label_->setAlignment(alignment, label_->getVerticalAlignment());
    updateContentSizeWithLabel();
}

engine::TextHAlignment SmartText::getTextHorizontalAlignment() const {
    return label_->getHorizontalAlignment();
}

void SmartText::setTextVerticalAlignment(engine::TextVAlignment alignment) {
    label_->setAlignment(label_->getHorizontalAlignment(), alignment);
    updateContentSizeWithLabel();
}

engine::TextVAlignment SmartText::getTextVerticalAlignment() const {
    return label_->getVerticalAlignment();
}

void SmartText::setLineHeight(float height) {
    label_->setLineHeight(height);
    updateContentSizeWithLabel();
}

float SmartText::getLineHeight() const {
    return label_->getLineHeight();
}

// --- Colours ------------------------------------------------------------------------------------

bool SmartText::inTagRange(int index) const {
    for (const TagRange& range : tagRanges_) {
        // The end is exclusive: a range of 3 to 6 covers letters 3, 4 and 5, and a range with
        // equal ends covers none.
        if (index >= range.start && index < range.end)
            return true;
    }
    return false;
}

void SmartText::setTextColor(const engine::Color4B& color) {
    if (tagRanges_.empty()) {
        label_->setTextColor(color);
        return;
    }
    // With tags present the colour is set letter by letter, so tagged letters keep theirs. Only
    // the RGB part is used on this path, and the label's own colour, which getTextColor returns,
    // stays as it was.
    const int length = label_->getStringLength();
    for (int i = 0; i < length; ++i) {
        if (inTagRange(i))
            continue;
        if (engine::Sprite* letter = label_->getLetter(i))
            letter->setColor(color.rgb());
    }
}

void SmartText::setTextColor(const std::string& name, const engine::Color3B& color) {
    // The loop goes on after a match because several ranges may share one name.
    for (const TagRange& range : tagRanges_) {
        if (range.name != name)
            continue;
        for (int i = range.start; i < range.end; ++i) {
            if (engine::Sprite* letter = label_->getLetter(i))
                letter->setColor(color);
        }
    }
}

const engine::Color4B& SmartText::getTextColor() const {
    return label_->getTextColor();
}

engine::Sprite* SmartText::getLetter(int index) {
    return label_->getLetter(index);
}

// --- Effects ------------------------------------------------------------------------------------

void SmartText::enableShadow(const engine::Color4B& color, const engine::Size& offset,
                             int blurRadius) {
    label_->enableShadow(color, offset, blurRadius);
}

void SmartText::enableOutline(const engine::Color4B& color, int outlineSize) {
    label_->enableOutline(color, outlineSize);
    updateContentSizeWithLabel();
}

void SmartText::enableGlow(const engine::Color4B& color) {
    // For a system font the call does nothing, and glowColor_ keeps its earlier value.
    if (type_ != FontType::TTF)
        return;
    glowColor_ = color;
    label_->enableGlow(color);
}

void SmartText::disableEffect() {
    label_->disableEffect();
    updateContentSizeWithLabel();
}

void SmartText::disableEffect(LabelEffect effect) {
    // NORMAL means no effect at all, so asking to disable it clears everything, just as ALL does.
    if (effect == LabelEffect::ALL || effect == LabelEffect::NORMAL) {
        disableEffect();
        return;
    }
    // The label switches its effects off together; the ones to keep are put back.
    const bool shadow = label_->isShadowEnabled() && effect != LabelEffect::SHADOW;
    // A negative outline size means there is no outline; zero still counts as one.
    const bool outline = label_->getOutlineSize() >= 0 && effect != LabelEffect::OUTLINE;
    const bool glow = label_->isGlowEnabled() && effect != LabelEffect::GLOW;
    // Colours, offsets and sizes are copied before the label's effects are switched off, so
    // putting them back does not depend on what the label keeps afterwards.
    const engine::Color4B shadowColor = label_->getShadowColor();
    const engine::Size shadowOffset = label_->getShadowOffset();
    const int shadowBlur = label_->getShadowBlurRadius();
    const engine::Color4B outlineColor = label_->getEffectColor();
    const int outlineSize = label_->getOutlineSize();
    label_->disableEffect();
    if (shadow)
        label_->enableShadow(shadowColor, shadowOffset, shadowBlur);
    if (outline)
        label_->enableOutline(outlineColor, outlineSize);
    if (glow)
        label_->enableGlow(glowColor_);
    updateContentSizeWithLabel();
}

SmartText::LabelEffect SmartText::getLabelEffectType() const {
    // Outline is reported ahead of glow when both are on. A shadow is not reported here and has
    // isShadowEnabled instead.
    if (label_->getOutlineSize() >= 0)
        return LabelEffect::OUTLINE;
    if (label_->isGlowEnabled())
        return LabelEffect::GLOW;
    return LabelEffect::NORMAL;
}

engine::Color4B SmartText::getEffectColor() const {
    // Follows the same precedence as getLabelEffectType: glowColor_ is returned only when there is
    // glow and no outline.
    return label_->isGlowEnabled() && label_->getOutlineSize() < 0 ? glowColor_
                                                                   : label_->getEffectColor();
}

bool SmartText::isShadowEnabled() const {
    return label_->isShadowEnabled();
}

engine::Size SmartText::getShadowOffset() const {
    return label_->getShadowOffset();
}

float SmartText::getShadowBlurRadius() const {
    return static_cast<float>(label_->getShadowBlurRadius());
}

engine::Color4B SmartText::getShadowColor() const {
    return label_->getShadowColor();
}

int SmartText::getOutlineSize() const {
    return label_->getOutlineSize();
}

// --- Press feedback -----------------------------------------------------------------------------

void SmartText::onPressStateChangedToNormal() {
    if (touchScaleChangeEnabled_)
        label_->setScale(normalScaleX_, normalScaleY_);
}

void SmartText::onPressStateChangedToPressed() {
    if (touchScaleChangeEnabled_)
        label_->setScale(normalScaleX_ + onSelectedScaleOffset_,
                         normalScaleY_ + onSelectedScaleOffset_);
}

// The label keeps whatever scale the previous state left.
void SmartText::onPressStateChangedToDisabled() {}

// --- Size and fitting ---------------------------------------------------------------------------

void SmartText::updateContentSizeWithLabel() {
    if (ignoreSize_) {
        settingSize_ = true;
        setContentSize(label_->getContentSize());
        settingSize_ = false;
    }
    refit_ = true;
}

void SmartText::onContentSizeChanged() {
    // Size changes made by this class raise settingSize_ and request their refit themselves, so
    // only changes from elsewhere are marked here.
    if (!settingSize_)
        refit_ = true;
}

void SmartText::ignoreContentAdaptWithSize(bool ignore) {
    // The base class applies the new mode first, since the update after it depends on ignoreSize_.
    engine::ui::Widget::ignoreContentAdaptWithSize(ignore);
    updateContentSizeWithLabel();
}

void SmartText::fitLabel() {
    const engine::Size size = getContentSize();
    if (ignoreSize_) {
        label_->setScale(1.0f);
        normalScaleX_ = normalScaleY_ = 1.0f;
    } else {
        label_->setDimensions(size.width, size.height);
        const engine::Size labelSize = label_->getContentSize();
        // The label may measure differently from the area it was given, and the scale makes up the
        // difference: a 200 by 50 widget with a label measuring 100 by 50 gets scales 2 and 1. An
        // empty label has a zero side, and the check avoids dividing by it.
        if (labelSize.width > 0 && labelSize.height > 0) {
            normalScaleX_ = size.width / labelSize.width;
            normalScaleY_ = size.height / labelSize.height;
        } else {
            normalScaleX_ = normalScaleY_ = 1.0f;
        }
        label_->setScale(normalScaleX_, normalScaleY_);
    }
    label_->setPosition(size.width / 2.0f, size.height / 2.0f);
}

void SmartText::adaptRenderers() {
    // Cheap when nothing has changed, which lets visit call it on every draw.
    if (!refit_)
        return;
    refit_ = false;
    fitLabel();
}

void SmartText::visit(engine::Renderer& renderer, const engine::DrawState& parentState) {
    adaptRenderers();
    engine::ui::Widget::visit(renderer, parentState);
}

// --- Cloning ------------------------------------------------------------------------------------

std::unique_ptr<SmartText> SmartText::clone() const {
    auto copy = std::make_unique<SmartText>();
    // The size mode comes first because the setters below act on it.
    copy->ignoreContentAdaptWithSize(ignoreSize_);
    copy->setFontName(fontName_);
    copy->setFontSize(fontSize_);
    copy->label_->setTextColor(label_->getTextColor());
    copy->setString(label_->getString());
    copy->setTouchScaleChangeEnabled(touchScaleChangeEnabled_);
    copy->label_->setAlignment(label_->getHorizontalAlignment(), label_->getVerticalAlignment());
    copy->setTextAreaSize(label_->getDimensions());
    // With a fixed size, setTextAreaSize has just made the copy as large as the text area, so the
    // original's real size has to be set after it.
    copy->setContentSize(getContentSize());
    if (label_->getOutlineSize() >= 0)
        copy->enableOutline(label_->getEffectColor(), label_->getOutlineSize());
    if (label_->isGlowEnabled() && type_ == FontType::TTF)
        copy->enableGlow(glowColor_);
    if (label_->isShadowEnabled())
        copy->enableShadow(label_->getShadowColor(), label_->getShadowOffset(),
                           label_->getShadowBlurRadius());
    copy->setName(getName());
    return copy;
}
