#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Types.h"

namespace engine {

class Node;

// One finger on the screen, in design units (y up).
class Touch {
public:
    Touch(int id, const Vec2& location)
        : id_(id), location_(location), start_(location), previous_(location) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_;
    Vec2 location_;
    Vec2 start_;
    Vec2 previous_;
};

// Key codes the framework reports (the back key is Esc on the desktop).
enum class KeyCode { NONE, BACK, ESCAPE = BACK, ENTER, SPACE, LEFT, RIGHT, UP, DOWN, F11, OTHER };

class EventListener {
public:
    virtual ~EventListener() = default;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }

private:
    friend class EventDispatcher;
    bool enabled_ = true;
    Node* node_ = nullptr;
};

// Touch callbacks of one node. onTouchBegan returns true to claim the touch: the claimer then
// receives its moves and end. A swallowing claimer stops the touch reaching listeners below.
class EventListenerTouchOneByOne : public EventListener {
public:
    static std::unique_ptr<EventListenerTouchOneByOne> create() {
        return std::make_unique<EventListenerTouchOneByOne>();
    }
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;

private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static std::unique_ptr<EventListenerKeyboard> create() {
        return std::make_unique<EventListenerKeyboard>();
    }
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
};

// Delivers touches and keys to listeners bound to nodes of the running scene. Touches go
// top-most first: the node drawn last (highest z, deepest) is asked first; nodes that are not
// running, or hidden themselves or through an ancestor, are skipped. The dispatcher owns the
// listeners; a node's listeners go away with the node. Main thread only.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();

    EventListener* addEventListenerWithSceneGraphPriority(std::unique_ptr<EventListener> listener,
                                                          Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Injection (the host and tests). Locations in design units.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);
    // Ends every touch in progress as cancelled (scene changes do this).
    void cancelAllTouches();

private:
    struct Entry;
    struct ActiveTouch;
    std::vector<Entry*> orderedTouchListeners(Node* root);
    ActiveTouch* findTouch(int id);
    using TouchHandler = std::function<void(Touch*)> EventListenerTouchOneByOne::*;
    // Hands the touch to each of its claimers still listening, through the given callback.
    void notifyClaimers(ActiveTouch& t, TouchHandler handler);
    // Drops an ended or cancelled touch.
    void forgetTouch(ActiveTouch* t);
    using KeyHandler = std::function<void(KeyCode)> EventListenerKeyboard::*;
    // Hands the key to every enabled keyboard listener of the running scene.
    void notifyKeyListeners(KeyCode key, KeyHandler handler);
    void purgeRemoved();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<ActiveTouch>> touches_;
    bool enabled_ = true;
    int dispatching_ = 0;
};

}  // namespace engine
