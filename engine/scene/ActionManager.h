#pragma once

#include <memory>
#include <vector>

namespace engine {

class Action;
class Node;

// Owns and steps every running action, grouped by target node. Actions of a paused target do
// not advance. Stepped once per frame by the director, before the scheduled callbacks.
// Main thread only.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();

    Action* addAction(std::unique_ptr<Action> action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    struct Entry {
        std::unique_ptr<Action> action;
        Node* target;
        bool removed = false;
    };
    bool isPaused(const Node* target) const;
    std::vector<Entry> entries_;
    std::vector<Node*> pausedTargets_;
    bool updating_ = false;
};

}  // namespace engine
