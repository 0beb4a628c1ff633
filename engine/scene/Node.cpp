/*
 * Builds the scene tree: nodes own their children, pass enter and exit calls down to them, compose
 * transforms and draw in z-order. Actions, timed callbacks and event listeners live in the
 * director's managers, filed under the node, which withdraws from all three when destroyed. The
 * running flag links the two sides: set on enter and cleared on exit, it decides whether an added
 * child enters at once and whether new actions and callbacks start paused. Changes of order are
 * merely flagged, and the sort is done when children are listed or visited.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Taken anew at each successful add, so equal z-orders have a definite order. A node detached and
// added again gets a higher number and goes above its equal-z siblings.
uint64_t gNextOrderOfArrival = 1;
// A caller's own callback scheduled under this key on the same node would replace the per-frame
// update.
const std::string kUpdateKey = "__update__";

Scheduler& scheduler() {
    return *Director::getInstance().getScheduler();
}
ActionManager& actions() {
    return *Director::getInstance().getActionManager();
}

}  // namespace

Node::Node() = default;

Node::~Node() {
    // Children go first so that their own cleanup still sees a valid parent.
    for (auto& child : children_) {
        child->parent_ = nullptr;
    }
    children_.clear();
    // cleanup() may not have run, for example when a detached node is simply dropped, so actions
    // and callbacks are removed here too. Event listeners are removed here because cleanup()
    // leaves them alone. The director must still exist at this point.
    Director& director = Director::getInstance();
    director.getActionManager()->removeAllActionsFromTarget(this);
    director.getScheduler()->unscheduleAllForTarget(this);
    director.getEventDispatcher()->removeEventListenersForTarget(this);
    markDirty();
}

std::unique_ptr<Node> Node::create() {
    return std::make_unique<Node>();
}

void Node::markDirty() {
    Director::getInstance().setNeedsRedraw();
}

// --- The tree ---------------------------------------------------------------------------------

void Node::addChildImpl(std::unique_ptr<Node> child, int z, int tag, const std::string* name) {
    if (!child) {
        log("Node: addChild with a null child ignored");
        return;
    }
    // The incoming unique_ptr must not delete a node that a parent's list also owns, hence the
    // release() below. To move a node, detach it first.
    if (child->parent_ != nullptr) {
        log("Node: child already has a parent; ignored");
        child.release();  // still owned by its parent
        return;
    }
    Node* raw = child.get();
    // Parent, z, tag and name are set before the child enters, so its hooks can read them.
    raw->parent_ = this;
    raw->localZOrder_ = z;
    raw->tag_ = tag;
    if (name != nullptr) {
        raw->name_ = *name;
    }
    raw->orderOfArrival_ = gNextOrderOfArrival++;
    children_.push_back(std::move(child));
    childrenSorted_ = false;
    // Under a parent that is not running the child just waits: the parent's own onEnter() reaches
    // it later through forEachChild().
    if (running_) {
        raw->onEnter();
        raw->onEnterTransitionDidFinish();
    }
    markDirty();
    onChildrenChanged();
}

std::vector<Node*> Node::getChildren() const {
    // Sorting changes the storage order but not the set of children, so a const call may do it.
    // The returned list is a copy: callers can add or remove children while walking it, but must
    // not use the pointer of one that was destroyed.
    const_cast<Node*>(this)->sortChildrenIfNeeded();
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& child : children_) {
        out.push_back(child.get());
    }
    return out;
}

Node* Node::getChildByTag(int tag) const {
    // Gives the first match in storage order. Children without a tag carry kInvalidTag (-1), so
    // asking for -1 finds an untagged one.
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            return child.get();
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
    }
    return nullptr;
}

Node* Node::findChildByName(const std::string& name) const {
    // Direct children are all tested before any subtree is entered, so a direct child wins over a
    // deeper node of the same name under an earlier sibling.
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
    }
    for (const auto& child : children_) {
        if (Node* found = child->findChildByName(name)) {
            return found;
        }
    }
    return nullptr;
}

bool Node::isAncestorOf(const Node* node) const {
    // The walk starts at the node's parent, so a node is not its own ancestor, and null gives
    // false.
    for (const Node* p = node ? node->parent_ : nullptr; p != nullptr; p = p->parent_) {
        if (p == this) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Node> Node::takeChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) {
        return nullptr;
    }
    std::unique_ptr<Node> owned = std::move(*it);
    // The child leaves the list before its exit hooks run, so hooks that change this list cannot
    // invalidate the iterator. parent_ stays set until they are done, so they can still call
    // getParent().
    children_.erase(it);
    if (owned->running_) {
        owned->onExitTransitionDidStart();
        owned->onExit();
    }
    owned->parent_ = nullptr;
    markDirty();
    onChildrenChanged();
    return owned;
}

void Node::removeChild(Node* child) {
    if (child == nullptr) {
        return;
    }
    // A node that is not a direct child yields null and nothing happens. Otherwise cleanup() runs
    // while the object is whole, so subclass overrides are reached, which a call from the base
    // destructor could not do.
    std::unique_ptr<Node> owned = takeChild(child);
    if (owned) {
        owned->cleanup();
    }
    // `owned` is destroyed here.
}

void Node::removeChildByTag(int tag) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child);
    }
}

void Node::removeChildByName(const std::string& name) {
    if (Node* child = getChildByName(name)) {
        removeChild(child);
    }
}

void Node::removeAllChildren() {
    // Emptiness is tested afresh each round because exit hooks may alter the list. Taking the last
    // child spares erase() from shifting the others.
    while (!children_.empty()) {
        removeChild(children_.back().get());
    }
}

void Node::removeFromParent() {
    if (parent_ != nullptr) {
        parent_->removeChild(this);
    }
}

std::unique_ptr<Node> Node::detachChild(Node* child) {
    return takeChild(child);
}

std::unique_ptr<Node> Node::detachFromParent() {
    return parent_ != nullptr ? parent_->takeChild(this) : nullptr;
}

void Node::sortChildrenIfNeeded() {
    if (childrenSorted_) {
        return;
    }
    std::stable_sort(children_.begin(), children_.end(),
                     [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                         // Children with z 0, -1, 0 and arrivals 5, 6, 7 end up in the order 6, 5,
                         // 7.
                         if (a->localZOrder_ != b->localZOrder_) {
                             return a->localZOrder_ < b->localZOrder_;
                         }
                         return a->orderOfArrival_ < b->orderOfArrival_;
                     });
    childrenSorted_ = true;
}

// --- Geometry ---------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    if (position_ != position) {
        position_ = position;
        markDirty();
    }
}

void Node::setNormalizedPosition(const Vec2& p) {
    // Resolved once against the parent's present size: (0.5, 0.5) in an 800 by 600 parent gives
    // (400, 300). A later resize of the parent does not move the node, and without a parent the
    // call has no effect.
    if (parent_ != nullptr) {
        const Size& s = parent_->getContentSize();
        setPosition(p.x * s.width, p.y * s.height);
    }
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchorPoint_ != anchor) {
        anchorPoint_ = anchor;
        markDirty();
    }
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markDirty();
}

void Node::setContentSize(const Size& size) {
    if (contentSize_ != size) {
        contentSize_ = size;
        markDirty();
        // Runs after the new size is stored and only on a real change, so an override that sets
        // the same size again does not recurse.
        onContentSizeChanged();
    }
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    if (scaleX_ != scaleX || scaleY_ != scaleY) {
        scaleX_ = scaleX;
        scaleY_ = scaleY;
        markDirty();
    }
}

void Node::setScaleX(float scaleX) {
    setScale(scaleX, scaleY_);
}
void Node::setScaleY(float scaleY) {
    setScale(scaleX_, scaleY);
}

void Node::setRotation(float degrees) {
    if (rotation_ != degrees) {
        rotation_ = degrees;
        markDirty();
    }
}

AffineTransform Node::getNodeToParentTransform() const {
    // Translate by -anchor (in points), scale, rotate (clockwise), then move to the position.
    Vec2 anchor = getAnchorPointInPoints();
    // The sign is flipped because positive angles turn clockwise while y points up. At 90 degrees
    // and scale 1, cs is 0 and sn is -1, so the point (1, 0) turns to (0, -1).
    float radians = -rotation_ * 3.14159265358979f / 180.0f;
    float cs = std::cos(radians);
    float sn = std::sin(radians);
    AffineTransform t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    Vec2 pos = position_;
    if (ignoreAnchor_) {
        // The position places the bottom-left corner; the anchor is still the pivot.
        pos = pos + anchor;
    }
    // Solved so that the anchor lands on pos. With size 100 by 50, anchor (0.5, 0.5), scale 2 and
    // position (200, 100), the anchor is (50, 25), so tx = 200 - 100 = 100 and ty = 100 - 50 = 50.
    // With ignoreAnchor_ pos becomes (250, 125), giving (150, 75).
    t.tx = pos.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = pos.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // The parent goes on the left, so a point passes through this node's transform first and
        // the root's last. Nothing is cached: each call walks to the root.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch != nullptr ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

Rect Node::getBoundingBox() const {
    AffineTransform t = getNodeToParentTransform();
    // Rotation or a negative scale can make any corner the extreme one, so all four are mapped. A
    // 100 by 50 node turned 90 degrees gives a box 50 wide and 100 high.
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}),
                       t.apply({0, contentSize_.height}),
                       t.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// --- Appearance -------------------------------------------------------------------------------

void Node::setVisible(bool visible) {
    if (visible_ != visible) {
        visible_ = visible;
        markDirty();
    }
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

void Node::setOpacity(uint8_t opacity) {
    if (opacity_ != opacity) {
        opacity_ = opacity;
        markDirty();
    }
}

uint8_t Node::getDisplayedOpacity() const {
    int value = opacity_;
    // Stops at the first ancestor that does not cascade, just as visit() restarts from 255 below
    // such a node. Division rounds down: 128 under a parent at 128 gives 16384 / 255 = 64.
    for (const Node* p = parent_; p != nullptr && p->cascadeOpacity_; p = p->parent_) {
        value = value * p->opacity_ / 255;
    }
    return static_cast<uint8_t>(value);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    markDirty();
}

void Node::setColor(const Color3B& color) {
    if (color_ != color) {
        color_ = color;
        markDirty();
    }
}

Color3B Node::getDisplayedColor() const {
    int r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p != nullptr && p->cascadeColor_; p = p->parent_) {
        r = r * p->color_.r / 255;
        g = g * p->color_.g / 255;
        b = b * p->color_.b / 255;
    }
    return Color3B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    markDirty();
}

void Node::setLocalZOrder(int z) {
    if (localZOrder_ != z) {
        localZOrder_ = z;
        // The list to re-sort is the parent's. The arrival number is kept, so setting the old z
        // again restores the old place among equals.
        if (parent_ != nullptr) {
            parent_->childrenSorted_ = false;
        }
        markDirty();
    }
}

// --- Lifecycle --------------------------------------------------------------------------------

// Lifecycle hooks may add or remove children (a view moved to another scene); each child that
// is still attached when its turn comes gets the call once.
template <class Hook>
void Node::forEachChild(Hook hook) {
    // Hooks that add or remove children would invalidate iterators over children_, so the walk
    // uses a copy.
    std::vector<Node*> snapshot;
    snapshot.reserve(children_.size());
    for (const auto& c : children_) {
        snapshot.push_back(c.get());
    }
    for (Node* child : snapshot) {
        // Looked up by address before the pointer is used, because an earlier hook may have
        // destroyed this child.
        bool attached =
            std::any_of(children_.begin(), children_.end(),
                        [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
        if (attached) {
            hook(child);
        }
    }
}

void Node::onEnter() {
    // Set before the children enter, so a child added here by one of their hooks is entered at
    // once by addChildImpl(). It is not in the snapshot, so it does not enter twice.
    running_ = true;
    forEachChild([](Node* c) { c->onEnter(); });
    resume();
}

void Node::onEnterTransitionDidFinish() {
    forEachChild([](Node* c) { c->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChild([](Node* c) { c->onExitTransitionDidStart(); });
}

void Node::onExit() {
    pause();
    // Cleared before the children leave, so a child added by one of their exit hooks does not
    // enter.
    running_ = false;
    forEachChild([](Node* c) { c->onExit(); });
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    // Walks the live list, so an override of cleanup() must not add or remove its siblings.
    for (auto& child : children_) {
        child->cleanup();
    }
}

// --- Actions ----------------------------------------------------------------------------------

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) {
        log("Node: runAction with a null action ignored");
        return nullptr;
    }
    // The last argument is true outside a running scene, so the action waits until onEnter()
    // resumes the node.
    return actions().addAction(std::move(action), this, !running_);
}

void Node::stopAllActions() {
    actions().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    actions().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    actions().removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    actions().removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return actions().getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return actions().getNumberOfRunningActionsInTarget(this);
}

// --- Scheduled callbacks ----------------------------------------------------------------------

void Node::scheduleUpdate() {
    // The callback holds a bare `this`, which is why ~Node() has to unschedule it.
    scheduler().schedule([this](float dt) { update(dt); }, this, 0.0f, Scheduler::kRepeatForever,
                         0.0f, !running_, kUpdateKey);
}

void Node::unscheduleUpdate() {
    scheduler().unschedule(kUpdateKey, this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, const std::string& key) {
    schedule(std::move(callback), 0.0f, Scheduler::kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned int repeat,
                    float delay, const std::string& key) {
    scheduler().schedule(std::move(callback), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // Zero extra repeats make it fire once, after the delay.
    scheduler().schedule(std::move(callback), this, 0.0f, 0, delay, !running_, key);
}

void Node::unschedule(const std::string& key) {
    scheduler().unschedule(key, this);
}
bool Node::isScheduled(const std::string& key) const {
    return scheduler().isScheduled(key, this);
}
void Node::unscheduleAllCallbacks() {
    scheduler().unscheduleAllForTarget(this);
}

void Node::pause() {
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
}

void Node::resume() {
    scheduler().resumeTarget(this);
    actions().resumeTarget(this);
}

// --- Drawing ----------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const DrawState& parentState) {
    // Returning here leaves out the whole subtree, whatever the children's own flags say.
    if (!visible_) {
        return;
    }
    DrawState state;
    state.transform = parentState.transform * getNodeToParentTransform();
    state.opacity = static_cast<uint8_t>(opacity_ * parentState.opacity / 255);
    state.color = Color3B(static_cast<uint8_t>(color_.r * parentState.color.r / 255),
                          static_cast<uint8_t>(color_.g * parentState.color.g / 255),
                          static_cast<uint8_t>(color_.b * parentState.color.b / 255));
    displayedOpacity_ = state.opacity;
    displayedColor_ = state.color;

    // This node is drawn with what it inherited. Switching cascading off only alters what its
    // children start from, which also cuts them off from every ancestor above.
    DrawState forChildren = state;
    if (!cascadeOpacity_) {
        forChildren.opacity = 255;
    }
    if (!cascadeColor_) {
        forChildren.color = Color3B::WHITE;
    }
    sortChildrenIfNeeded();
    size_t i = 0;
    // One index serves both loops and relies on the sort just above: with z -2, -1, 0, 3 the first
    // two are visited, this node is drawn, then the walk goes on from 0.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->visit(renderer, forChildren);
    }
    draw(renderer, state);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, forChildren);
    }
}

void Node::draw(Renderer&, const DrawState&) {}

}  // namespace engine
