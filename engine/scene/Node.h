#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace engine {

class Action;
class EventListener;
class Renderer;
class Touch;

// What a parent hands down while the tree is drawn: the node-to-world transform and the
// displayed (cascaded) opacity and colour.
struct DrawState {
    AffineTransform transform;
    uint8_t opacity = 255;
    Color3B color = Color3B::WHITE;
};

// How a layout check reads a node where it meets others on screen; set by the code that lays
// the node out. COVER: drawn over what was drawn before it on purpose (a dialog's dimming, a
// touch blocker, a panel's own backdrop): nothing drawn before it is compared with it or with
// what is drawn after it. ATTACHED: meant to sit on whatever it overlaps (a badge on its button,
// a sign on a cell), so its overlaps are not findings; its place on screen still is.
enum class LayoutRole : uint8_t { NORMAL, COVER, ATTACHED };

// The base of everything on screen: a node in the scene tree with a position (design units,
// y up), anchor point, content size, scale, rotation, opacity, colour, visibility, tag, name and
// z-order. A parent owns its children: `addChild` takes a std::unique_ptr and returns a plain
// pointer that stays valid until the child is removed; factory functions (`create`) return
// std::unique_ptr. Removing a node stops its actions and scheduled callbacks. Main thread only.
class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create();

    // --- The tree -------------------------------------------------------------------------
    // The z-order of an added child is its current local z-order unless given. Equal z keeps the
    // order of insertion. A null child is ignored (returns nullptr, logged).
    template <class T>
    T* addChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        if (raw != nullptr) {
            int z = raw->getLocalZOrder();
            addChildImpl(std::move(child), z, raw->getTag(), nullptr);
        } else {
            addChildImpl(nullptr, 0, kInvalidTag, nullptr);
        }
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder) {
        T* raw = child.get();
        addChildImpl(std::move(child), localZOrder, raw ? raw->getTag() : kInvalidTag, nullptr);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder, int tag) {
        T* raw = child.get();
        addChildImpl(std::move(child), localZOrder, tag, nullptr);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder, const std::string& name) {
        T* raw = child.get();
        addChildImpl(std::move(child), localZOrder, raw ? raw->getTag() : kInvalidTag, &name);
        return raw;
    }

    Node* getParent() const { return parent_; }
    // Children in drawing order (z, then insertion).
    std::vector<Node*> getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    template <class T>
    T* getChildByTag(int tag) const {
        return dynamic_cast<T*>(getChildByTag(tag));
    }
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    // Depth-first search of the whole subtree (this node excluded).
    Node* findChildByName(const std::string& name) const;
    template <class T>
    T* findChildByName(const std::string& name) const {
        return dynamic_cast<T*>(findChildByName(name));
    }
    bool isAncestorOf(const Node* node) const;

    // Removal destroys the child, its actions and callbacks stopped first (cleanup).
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeChildByName(const std::string& name);
    void removeAllChildren();
    // Removes this node from its parent (destroying it): do not use `this` afterwards.
    void removeFromParent();
    // Takes a child out of the tree without destroying it, to move it elsewhere. Its actions
    // and callbacks are paused until it enters a running tree again.
    std::unique_ptr<Node> detachChild(Node* child);
    std::unique_ptr<Node> detachFromParent();

    // --- Geometry ---------------------------------------------------------------------------
    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setNormalizedPosition(const Vec2& p);

    // Normalised: (0, 0) bottom-left, (0.5, 0.5) centre, (1, 1) top-right.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    // When set, the position places the node's bottom-left corner whatever the anchor
    // (scenes and layers work that way).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX);
    void setScaleY(float scaleY);
    // The x scale (cocos-style: callers that scale both axes read it this way).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // The node's rectangle in its parent's space (axis-aligned hull when rotated).
    Rect getBoundingBox() const;
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // A touch's location in this node's space.
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // --- Appearance -------------------------------------------------------------------------
    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // This node and every ancestor visible.
    bool isVisibleInTree() const;

    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    // The opacity last drawn with: the product of this node's and its ancestors' opacities
    // (while each parent cascades).
    uint8_t getDisplayedOpacity() const;
    // On by default: a parent's opacity multiplies into its children.
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    // Off by default: a parent's colour tints its children only when enabled.
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    // A number no other node of the process had or will have: tells a node from a later one
    // that happens to reuse its address.
    uint64_t getSerial() const { return serial_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    static constexpr int kInvalidTag = -1;

    void setLayoutRole(LayoutRole role) { layoutRole_ = role; }
    LayoutRole getLayoutRole() const { return layoutRole_; }

    // --- Lifecycle --------------------------------------------------------------------------
    // Called when the node enters / leaves a running scene; overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions and callbacks of this node and its subtree.
    virtual void cleanup();

    // --- Actions ----------------------------------------------------------------------------
    // Starts an action on this node (owned by the director's action manager); returns it.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Scheduled callbacks -----------------------------------------------------------------
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // Every frame (interval 0) or every `interval` seconds; `repeat` extra times after the first
    // (kRepeatForever for no end), starting after `delay`. A key names the callback: scheduling
    // the same key again replaces it.
    void schedule(std::function<void(float)> callback, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, unsigned int repeat,
                  float delay, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pauses / resumes this node's actions and callbacks (not its children's).
    virtual void pause();
    virtual void resume();

    static constexpr unsigned int kRepeatForever = 0xfffffffe;

    // --- Drawing ----------------------------------------------------------------------------
    // Draws the subtree: children with negative z first, then this node, then the others.
    virtual void visit(Renderer& renderer, const DrawState& parentState);
    // Draws this node alone (nothing for a plain node).
    virtual void draw(Renderer& renderer, const DrawState& state);
    // The node asks for a redraw (dirty tracking: an idle window draws nothing).
    static void markDirty();

protected:
    // Lets subclasses react after the content size changed (layout, re-fitting).
    virtual void onContentSizeChanged() {}
    // Stable sort of children by z before they are visited.
    void sortChildrenIfNeeded();
    const std::vector<std::unique_ptr<Node>>& childrenStorage() const { return children_; }

    // Every addChild ends here; containers that hold their children elsewhere (a scroll view's
    // inner container) override it and pass the child on.
    virtual void addChildImpl(std::unique_ptr<Node> child, int z, int tag, const std::string* name);
    // Called after a child was added or removed.
    virtual void onChildrenChanged() {}

private:
    std::unique_ptr<Node> takeChild(Node* child);
    template <class Hook>
    void forEachChild(Hook hook);

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    bool childrenSorted_ = true;
    uint64_t orderOfArrival_ = 0;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool ignoreAnchor_ = false;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    bool cascadeOpacity_ = true;
    Color3B color_ = Color3B::WHITE;
    Color3B displayedColor_ = Color3B::WHITE;
    bool cascadeColor_ = false;

    int localZOrder_ = 0;
    uint64_t serial_ = nextSerial();
    static uint64_t nextSerial() {
        static uint64_t last = 0;
        return ++last;
    }
    int tag_ = kInvalidTag;
    std::string name_;
    bool running_ = false;
    LayoutRole layoutRole_ = LayoutRole::NORMAL;
};

}  // namespace engine
