/*
 * Keeps actions in one flat list and steps those whose target is not paused. addAction starts an
 * action and gives it a zero-length step at once; with a paused target that step is left out, and
 * startPendingActions can give it later. update then advances the list by dt. Since a step can add
 * or remove actions, removal only marks an entry while updating_ is set, and the outermost call
 * erases the marked ones when it ends.
 */
#include "engine/scene/ActionManager.h"

#include <algorithm>

#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

Action* ActionManager::addAction(std::unique_ptr<Action> action, Node* target, bool paused) {
    if (!action || target == nullptr) {
        return nullptr;
    }
    Action* raw = action.get();
    entries_.push_back(Entry{std::move(action), target, false});
    // The pause covers the whole target, so actions it already had stop advancing too.
    if (paused) {
        pauseTarget(target);
    }
    raw->startWithTarget(target);
    if (!isPaused(target)) {
        firstStep(raw);
    }
    return raw;
}

void ActionManager::firstStep(Action* action) {
    // The old value is kept because a step inside update can add an action and land here again;
    // only the outermost level may erase entries.
    bool wasUpdating = updating_;
    updating_ = true;
    for (auto& e : entries_) {
        if (e.action.get() == action) {
            e.stepped = true;
        }
    }
    action->step(0.0);
    // The list is searched again because the step may have added entries and moved the vector's
    // storage. The removed check keeps stop from running twice when the action removed itself
    // during the step.
    for (auto& e : entries_) {
        if (e.action.get() == action && !e.removed && action->isDone()) {
            e.removed = true;
            action->stop();
        }
    }
    updating_ = wasUpdating;
    if (!updating_) {
        purge();
    }
}

void ActionManager::purge() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }),
        entries_.end());
}

void ActionManager::removeAction(Action* action) {
    for (auto& e : entries_) {
        // An entry already marked is passed over, so asking again during a step does not call stop
        // a second time.
        if (e.action.get() == action && !e.removed) {
            e.removed = true;
            e.action->stop();
        }
    }
    if (!updating_) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.removed; }),
                       entries_.end());
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    bool any = false;
    for (auto& e : entries_) {
        if (e.target == target && !e.removed) {
            e.removed = true;
            e.action->stop();
            any = true;
        }
    }
    // The pause is dropped along with the actions: one added later runs unless the target is
    // paused again.
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target),
                         pausedTargets_.end());
    if (any && !updating_) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.removed; }),
                       entries_.end());
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& e : entries_) {
        if (e.target == target && !e.removed && e.action->getTag() == tag) {
            // Returning at once matters, as removeAction may have erased entries the loop was
            // walking. Of several actions with the tag, the one added first goes.
            removeAction(e.action.get());
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    // Pointers are gathered first because each removeAction may erase from entries_ and break a
    // loop over it.
    std::vector<Action*> found;
    for (auto& e : entries_) {
        if (e.target == target && !e.removed && e.action->getTag() == tag) {
            found.push_back(e.action.get());
        }
    }
    for (Action* a : found) {
        removeAction(a);
    }
}

void ActionManager::removeAllActions() {
    for (auto& e : entries_) {
        if (!e.removed) {
            e.removed = true;
            e.action->stop();
        }
    }
    pausedTargets_.clear();
    if (!updating_) {
        entries_.clear();
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : entries_) {
        if (e.target == target && !e.removed && e.action->getTag() == tag) {
            return e.action.get();
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.target == target && !e.removed;
    }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

void ActionManager::pauseTarget(Node* target) {
    // A target is listed once, so pauses do not add up: two of them are undone by one
    // resumeTarget.
    if (!isPaused(target)) {
        pausedTargets_.push_back(target);
    }
}

void ActionManager::resumeTarget(Node* target) {
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target),
                         pausedTargets_.end());
}

void ActionManager::startPendingActions() {
    std::vector<Action*> fresh;
    for (auto& e : entries_) {
        if (!e.removed && !e.stepped && !isPaused(e.target)) {
            fresh.push_back(e.action.get());
        }
    }
    for (Action* a : fresh) {
        // An earlier first step may have removed this action or stepped it already, so it is
        // looked up again by address before use.
        bool alive = std::any_of(entries_.begin(), entries_.end(), [a](const Entry& e) {
            return e.action.get() == a && !e.removed && !e.stepped;
        });
        if (alive) {
            firstStep(a);
        }
    }
}

bool ActionManager::isPaused(const Node* target) const {
    return std::find(pausedTargets_.begin(), pausedTargets_.end(), target) != pausedTargets_.end();
}

void ActionManager::update(float dt) {
    bool wasUpdating = updating_;
    updating_ = true;
    // Actions added while stepping start on the next frame (they had their zero step already).
    size_t count = entries_.size();
    // With 3 entries at the start, an action added by the second gets index 3 and is not reached
    // in this pass. Entries are indexed anew each time because such an addition may move the
    // vector's storage, while the action itself stays where it is.
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (entries_[i].removed || isPaused(entries_[i].target)) {
            continue;
        }
        Action* action = entries_[i].action.get();
        entries_[i].stepped = true;
        action->step(dt);
        if (action->isDone() && !entries_[i].removed) {
            entries_[i].removed = true;
            action->stop();
        }
    }
    updating_ = wasUpdating;
    if (!updating_) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.removed; }),
                       entries_.end());
    }
}

}  // namespace engine
