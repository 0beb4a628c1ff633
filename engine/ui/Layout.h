#pragma once

#include <memory>

#include "engine/ui/Widget.h"

namespace engine::ui {

// A rectangular container widget (a "panel"). It can fill itself with a colour and lay its
// widget children out in a column (VERTICAL, top to bottom) or a row (HORIZONTAL, left to right)
// following each child's LinearLayoutParameter; other children keep their positions.
// Its anchor is the bottom-left corner by default.
class Layout : public Widget {
public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL };
    enum class BackGroundColorType { NONE, SOLID };

    Layout();
    static std::unique_ptr<Layout> create();

    void setLayoutType(Type type);
    Type getLayoutType() const { return type_; }
    void setBackGroundColorType(BackGroundColorType type);
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColorOpacity(uint8_t opacity);
    void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const override { return clipping_; }

    // Places the children now (also done when children or sizes change).
    void forceDoLayout();
    void requestDoLayout();

    void visit(Renderer& renderer, const DrawState& parentState) override;
    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    void onChildrenChanged() override { requestDoLayout(); }
    void onContentSizeChanged() override { requestDoLayout(); }

private:
    void doLayout();
    Type type_ = Type::ABSOLUTE;
    BackGroundColorType backgroundType_ = BackGroundColorType::NONE;
    Color3B backgroundColor_ = Color3B::WHITE;
    uint8_t backgroundOpacity_ = 255;
    bool clipping_ = false;
    bool layingOut_ = false;
};

// A column of widgets, top to bottom.
class VBox : public Layout {
public:
    VBox() { setLayoutType(Type::VERTICAL); }
    static std::unique_ptr<VBox> create();
    static std::unique_ptr<VBox> create(const Size& size);
};

// A row of widgets, left to right.
class HBox : public Layout {
public:
    HBox() { setLayoutType(Type::HORIZONTAL); }
    static std::unique_ptr<HBox> create();
    static std::unique_ptr<HBox> create(const Size& size);
};

}  // namespace engine::ui
