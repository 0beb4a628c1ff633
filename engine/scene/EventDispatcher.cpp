/*
 * Turns touches and keys into calls on listeners attached to nodes. A new touch is offered to the
 * running scene's listeners from the front of the drawing to the back; those that accept it become
 * its claimers, and only they hear of its moves, end or cancel. Keys are not claimed and go to
 * enabled key listeners in the running scene. Handlers may remove listeners, so while dispatching_
 * is above zero entries are only marked, and purgeRemoved deletes them once it is back at zero.
 */
#include "engine/scene/EventDispatcher.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

// Held by pointer in entries_, so an Entry* in claimers or in a list being walked survives growth
// of the vector.
struct EventDispatcher::Entry {
    std::unique_ptr<EventListener> listener;
    Node* node = nullptr;
    bool removed = false;
};

struct EventDispatcher::ActiveTouch {
    Touch touch;
    std::vector<Entry*> claimers;
};

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

EventListener* EventDispatcher::addEventListenerWithSceneGraphPriority(
    std::unique_ptr<EventListener> listener, Node* node) {
    if (!listener || node == nullptr) {
        return nullptr;
    }
    EventListener* raw = listener.get();
    raw->node_ = node;
    auto entry = std::make_unique<Entry>();
    entry->listener = std::move(listener);
    entry->node = node;
    entries_.push_back(std::move(entry));
    return raw;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    for (auto& e : entries_) {
        if (e->listener.get() == listener) {
            e->removed = true;
        }
    }
    purgeRemoved();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    for (auto& e : entries_) {
        if (e->node == node) {
            e->removed = true;
        }
    }
    purgeRemoved();
}

void EventDispatcher::purgeRemoved() {
    if (dispatching_ > 0) {
        return;
    }
    // Claimers go first: the entries are freed right after, and a touch still holding one would
    // point at dead memory.
    for (auto& t : touches_) {
        t->claimers.erase(std::remove_if(t->claimers.begin(), t->claimers.end(),
                                         [](Entry* e) { return e->removed; }),
                          t->claimers.end());
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::unique_ptr<Entry>& e) { return e->removed; }),
                   entries_.end());
}

std::vector<EventDispatcher::Entry*> EventDispatcher::orderedTouchListeners(Node* root) {
    // Listeners of one node keep the order they were added in.
    std::unordered_map<const Node*, std::vector<Entry*>> byNode;
    for (auto& e : entries_) {
        if (!e->removed && e->listener->isEnabled() &&
            dynamic_cast<EventListenerTouchOneByOne*>(e->listener.get()) != nullptr) {
            byNode[e->node].push_back(e.get());
        }
    }
    std::vector<Entry*> drawOrder;
    if (root == nullptr || byNode.empty()) {
        return drawOrder;
    }
    // Walk the tree in drawing order, skipping hidden subtrees.
    std::function<void(Node*)> walk = [&](Node* node) {
        if (!node->isVisible()) {
            return;
        }
        std::vector<Node*> children = node->getChildren();
        size_t i = 0;
        // Children below 0 are drawn before their parent, the rest after it; the split relies on
        // children being sorted by z order. With children at -1 and 0 the walk gives -1, parent,
        // 0, and the reversal makes it 0, parent, -1, so what is drawn last is asked first.
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
            walk(children[i]);
        }
        auto found = byNode.find(node);
        if (found != byNode.end()) {
            drawOrder.insert(drawOrder.end(), found->second.begin(), found->second.end());
        }
        for (; i < children.size(); ++i) {
            walk(children[i]);
        }
    };
    walk(root);
    // Two listeners on one node are turned round as well: the one added later is asked first.
    std::reverse(drawOrder.begin(), drawOrder.end());
    return drawOrder;
}

EventDispatcher::ActiveTouch* EventDispatcher::findTouch(int id) {
    for (auto& t : touches_) {
        if (t->touch.getId() == id) {
            return t.get();
        }
    }
    return nullptr;
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    // Only new touches and keys are refused while disabled; a touch already begun still gets its
    // moves and its end.
    if (!enabled_) {
        return;
    }
    // An id still down is cancelled first, so touches_ does not hold two touches that findTouch
    // could not tell apart.
    if (findTouch(id) != nullptr) {
        touchCancelled(id);
    }
    Scene* scene = Director::getInstance().getRunningScene();
    // Raised before the list is built, because the list holds raw Entry pointers that must outlive
    // handlers which remove listeners.
    ++dispatching_;
    auto active = std::make_unique<ActiveTouch>(ActiveTouch{Touch(id, location), {}});
    ActiveTouch* raw = active.get();
    touches_.push_back(std::move(active));
    for (Entry* e : orderedTouchListeners(scene)) {
        if (e->removed || !e->listener->isEnabled()) {
            continue;
        }
        auto* listener = static_cast<EventListenerTouchOneByOne*>(e->listener.get());
        if (!listener->onTouchBegan) {
            continue;
        }
        // A listener that claims without swallowing lets the ones behind it claim too, so one
        // touch can have several claimers.
        if (listener->onTouchBegan(&raw->touch)) {
            raw->claimers.push_back(e);
            if (listener->isSwallowTouches()) {
                break;
            }
        }
    }
    --dispatching_;
    purgeRemoved();
    Node::markDirty();
}

void EventDispatcher::notifyClaimers(ActiveTouch& t, TouchHandler handler) {
    ++dispatching_;
    std::vector<Entry*> claimers = t.claimers;
    for (Entry* e : claimers) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(e->listener.get());
        // isEnabled is not asked here: a listener disabled after claiming still gets the rest of
        // the touch. A handler left unset is skipped.
        if (!e->removed && listener->*handler) {
            (listener->*handler)(&t.touch);
        }
    }
    --dispatching_;
}

void EventDispatcher::forgetTouch(ActiveTouch* t) {
    touches_.erase(
        std::remove_if(touches_.begin(), touches_.end(),
                       [t](const std::unique_ptr<ActiveTouch>& x) { return x.get() == t; }),
        touches_.end());
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    ActiveTouch* t = findTouch(id);
    if (t == nullptr) {
        return;
    }
    t->touch.moveTo(location);
    notifyClaimers(*t, &EventListenerTouchOneByOne::onTouchMoved);
    purgeRemoved();
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    ActiveTouch* t = findTouch(id);
    // An unknown id is ignored, such as the end of a touch that a scene change has cancelled.
    if (t == nullptr) {
        return;
    }
    t->touch.moveTo(location);
    notifyClaimers(*t, &EventListenerTouchOneByOne::onTouchEnded);
    forgetTouch(t);
    purgeRemoved();
    Node::markDirty();
}

void EventDispatcher::touchCancelled(int id) {
    ActiveTouch* t = findTouch(id);
    if (t == nullptr) {
        return;
    }
    notifyClaimers(*t, &EventListenerTouchOneByOne::onTouchCancelled);
    forgetTouch(t);
    purgeRemoved();
}

void EventDispatcher::cancelAllTouches() {
    // The front is read anew on each pass, as touchCancelled takes that touch off the list.
    while (!touches_.empty()) {
        touchCancelled(touches_.front()->touch.getId());
    }
}

namespace {
bool inRunningScene(Node* node) {
    Scene* scene = Director::getInstance().getRunningScene();
    return node != nullptr && node->isRunning() &&
           (node == scene || (scene && scene->isAncestorOf(node)));
}
}  // namespace

void EventDispatcher::keyPressed(KeyCode key) {
    notifyKeyListeners(key, &EventListenerKeyboard::onKeyPressed);
}

void EventDispatcher::keyReleased(KeyCode key) {
    notifyKeyListeners(key, &EventListenerKeyboard::onKeyReleased);
}

void EventDispatcher::notifyKeyListeners(KeyCode key, KeyHandler handler) {
    if (!enabled_) {
        return;
    }
    ++dispatching_;
    // The size is read on each pass, so a key listener added by a handler can be reached by this
    // same key, unlike a touch listener, whose list is fixed before the first call. There is no
    // swallowing for keys.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        auto* listener = dynamic_cast<EventListenerKeyboard*>(e->listener.get());
        if (listener != nullptr && !e->removed && listener->isEnabled() && listener->*handler &&
            inRunningScene(e->node)) {
            (listener->*handler)(key);
        }
    }
    --dispatching_;
    purgeRemoved();
}

}  // namespace engine
