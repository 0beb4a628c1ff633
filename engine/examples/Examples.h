#pragma once

#include <memory>
#include <string>

#include "engine/render/Label.h"
#include "engine/scene/Scene.h"

// The engine's examples: one small scene per feature, each a complete piece of code to read
// and to run (`onemorebite --scene example-sprites`, ...), and the index scene
// "framework-demo" that opens them. They use nothing but the engine: their pictures are drawn
// in code (ExampleAtlas) and their fonts are installed ones reached through font aliases.
// Main thread, like every scene.
namespace engine::examples {

// Registers the index and every example with the scene registry (idempotent).
void registerExamples();

// The examples by scene name, in the index's order.
struct ExampleInfo {
    const char* sceneName;
    const char* title;
    std::unique_ptr<Scene> (*create)();
};
const ExampleInfo* exampleList(size_t* count);

std::unique_ptr<Scene> createIndexScene();
std::unique_ptr<Scene> createSpritesExample();
std::unique_ptr<Scene> createLabelsExample();
std::unique_ptr<Scene> createButtonsExample();
std::unique_ptr<Scene> createScrollViewExample();
std::unique_ptr<Scene> createActionsExample();

// What every example shares: a paper background over the whole visible area, a title at the
// top, and the back key (Esc on the desktop) returning to the index.
class ExampleScene : public Scene {
public:
    explicit ExampleScene(const std::string& title);

protected:
    Vec2 origin() const { return origin_; }
    Size visibleSize() const { return size_; }
    float centerX() const { return origin_.x + size_.width / 2; }
    float top() const { return origin_.y + size_.height; }
    // Called on the back key; the default returns to the index.
    virtual void onBack();

private:
    Vec2 origin_;
    Size size_;
};

// A label in one of the examples' fonts, in one colour.
std::unique_ptr<Label> makeLabel(const std::string& text, float size, const Color4B& color,
                                 bool traditionalChinese = false);

// The font names the examples use, aliased to installed Noto fonts (see registerExamples).
inline constexpr const char* kExampleFont = "example-sans";
inline constexpr const char* kExampleChineseFont = "example-sans-tc";
inline const Color4B kPaper(250, 240, 220, 255);

}  // namespace engine::examples
