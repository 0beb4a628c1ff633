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
    // Gives actions that started while their node was off stage (a scene that just came on)
    // their first, zero-length step, so what happens at once shows in the frame about to be
    // drawn. The director calls it before drawing.
    void startPendingActions();

private:
    struct Entry {
        std::unique_ptr<Action> action;
        Node* target;
        bool removed = false;
        bool stepped = false;  // has had its first (zero) step
    };
    bool isPaused(const Node* target) const;
    // The first, zero-length step: what happens at once at the start of an action shows before
    // the next frame is drawn. It may remove nodes, so the action stays alive meanwhile.
    void firstStep(Action* action);
    void purge();
    std::vector<Entry> entries_;
    std::vector<Node*> pausedTargets_;
    bool updating_ = false;
};

}  // namespace engine
