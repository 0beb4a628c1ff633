/*
 * Checks the node tree: child order and lookup, the transforms between node and world space,
 * inherited opacity and visibility, and the lifecycle hooks. Nodes are owned through unique_ptr,
 * and addChild takes the ownership and returns a raw pointer that the tests keep using. The
 * effects are checked straight after the call, without running a frame, so sorting, displayed
 * opacity and the hooks must be up to date at once. The last test edits the tree from inside a
 * hook that is still being passed down to the children.
 */
#include "engine/scene/Node.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

class NodeTest : public EngineTest {};

// Where a test gives addChild its own z, that one decides the order, as the nodes made here with z
// 0 show in the sorting test.
std::unique_ptr<Node> named(const std::string& name, int z = 0) {
    auto n = Node::create();
    n->setName(name);
    n->setLocalZOrder(z);
    return n;
}

// Reads the children in the order getChildren gives, so a result reflects the sort order as well
// as who is there.
std::vector<std::string> namesOf(const Node* parent) {
    std::vector<std::string> out;
    for (Node* c : parent->getChildren()) {
        out.push_back(c->getName());
    }
    return out;
}

TEST_F(NodeTest, ChildrenSortByZAndKeepInsertionOrderForEqualZ) {
    Node* root = scene()->addChild(Node::create());
    root->addChild(named("a"), 5);
    root->addChild(named("b"), 1);
    root->addChild(named("c"), 5);
    root->addChild(named("d"), -1);
    root->addChild(named("e"), 1);
    EXPECT_EQ(namesOf(root), (std::vector<std::string>{"d", "b", "e", "a", "c"}));
    // Moving "a" from 5 to 0 puts it between "d" at -1 and the pair "b", "e" at 1, and that pair
    // keeps its order.
    root->getChildByName("a")->setLocalZOrder(0);
    EXPECT_EQ(namesOf(root), (std::vector<std::string>{"d", "a", "b", "e", "c"}));
}

TEST_F(NodeTest, LookupByTagNameAndDeepName) {
    Node* root = scene()->addChild(Node::create(), 0, "root");
    // The type of the third argument picks the meaning: an int is a tag, while the string above is
    // a name.
    Node* child = root->addChild(Node::create(), 0, 42);
    child->addChild(named("deep"));
    EXPECT_EQ(root->getChildByTag(42), child);
    EXPECT_EQ(scene()->getChildByName("root"), root);
    // getChildByName looks at direct children only, and "deep" is a grandchild of root;
    // findChildByName searches the whole subtree.
    EXPECT_EQ(root->getChildByName("deep"), nullptr);
    ASSERT_NE(scene()->findChildByName("deep"), nullptr);
    EXPECT_EQ(scene()->findChildByName("deep")->getParent(), child);
    EXPECT_EQ(scene()->findChildByName("missing"), nullptr);
}

TEST_F(NodeTest, PositionAnchorAndScalePlaceTheNodeInWorldSpace) {
    Node* parent = scene()->addChild(Node::create());
    parent->setPosition(100, 200);
    parent->setScale(2.0f);
    Node* child = parent->addChild(Node::create());
    child->setContentSize(Size(40, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    // The child's centre sits at its position in the parent: (10, 10) * 2 + (100, 200).
    Vec2 centre = child->convertToWorldSpace(Vec2(20, 10));
    EXPECT_NEAR(centre.x, 120, 1e-4);
    EXPECT_NEAR(centre.y, 220, 1e-4);
    Vec2 back = child->convertToNodeSpace(centre);
    EXPECT_NEAR(back.x, 20, 1e-4);
    EXPECT_NEAR(back.y, 10, 1e-4);
    Rect box = child->getBoundingBox();
    // The box is in the parent's space, so the parent's scale of 2 plays no part: the origin is
    // (10 - 20, 10 - 10), which is the position less half the size.
    EXPECT_EQ(box, Rect(-10, 0, 40, 20));
}

TEST_F(NodeTest, RotationIsClockwise) {
    Node* n = scene()->addChild(Node::create());
    n->setRotation(90);
    Vec2 p = n->convertToWorldSpace(Vec2(0, 10));  // up
    EXPECT_NEAR(p.x, 10, 1e-4);                    // turns to the right
    EXPECT_NEAR(p.y, 0, 1e-4);
}

TEST_F(NodeTest, OpacityCascadesUnlessTurnedOff) {
    Node* parent = scene()->addChild(Node::create());
    Node* child = parent->addChild(Node::create());
    parent->setOpacity(128);
    child->setOpacity(128);
    // Opacities multiply on a scale of 255: 128 * 128 / 255 is about 64.25, shown as 64. With the
    // cascade off, the child shows its own 128 again.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodeTest, VisibilityInTreeFollowsAncestors) {
    Node* parent = scene()->addChild(Node::create());
    Node* child = parent->addChild(Node::create());
    EXPECT_TRUE(child->isVisibleInTree());
    parent->setVisible(false);
    // isVisible reports the node's own flag, which hiding the parent leaves alone; the tree
    // version also asks the ancestors.
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->isVisibleInTree());
}

class Hooks : public Node {
public:
    // The vector is borrowed and must outlive every hook call. The test below keeps it on its
    // stack, so it takes the node out of the scene before returning.
    explicit Hooks(std::vector<std::string>* log) : log_(log) {}
    void onEnter() override {
        Node::onEnter();
        log_->push_back("enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        log_->push_back("entered");
    }
    void onExitTransitionDidStart() override {
        Node::onExitTransitionDidStart();
        log_->push_back("leaving");
    }
    void onExit() override {
        Node::onExit();
        log_->push_back("exit");
    }

private:
    std::vector<std::string>* log_;
};

TEST_F(NodeTest, AddingToARunningTreeEntersAndRemovingExits) {
    std::vector<std::string> log;
    // The scene is already on stage, so addChild itself runs both enter hooks, one after the
    // other.
    Node* n = scene()->addChild(std::make_unique<Hooks>(&log));
    EXPECT_TRUE(n->isRunning());
    scene()->removeChild(n);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "entered", "leaving", "exit"}));
}

TEST_F(NodeTest, DetachedNodeSurvivesAndCanMove) {
    Node* a = scene()->addChild(Node::create());
    Node* b = scene()->addChild(Node::create());
    Node* moving = a->addChild(named("moving"));
    // Detaching hands the ownership back, so the same object lives on outside the tree, not
    // running, until b takes it over.
    std::unique_ptr<Node> taken = a->detachChild(moving);
    ASSERT_EQ(taken.get(), moving);
    EXPECT_FALSE(moving->isRunning());
    b->addChild(std::move(taken));
    EXPECT_EQ(moving->getParent(), b);
    EXPECT_TRUE(moving->isRunning());
}

TEST_F(NodeTest, NullChildIsIgnoredWithALogLine) {
    EXPECT_EQ(scene()->addChild(std::unique_ptr<Node>()), nullptr);
    EXPECT_TRUE(logged("null"));
}

}  // namespace

namespace {

class MovesAwayOnExitStart : public Node {
public:
    // Holds the address of the caller's pointer, which is read when the hook runs, so the new
    // parent may be chosen after construction.
    explicit MovesAwayOnExitStart(Node** parking) : parking_(parking) {}
    void onExitTransitionDidStart() override {
        Node::onExitTransitionDidStart();
        // Like a web view that leaves its scene for the next one.
        Node* here = getParent();
        (*parking_)->addChild(here->detachChild(this));
    }

private:
    Node** parking_;
};

class LifecycleEditTest : public EngineTest {};

TEST_F(LifecycleEditTest, AChildMayMoveAwayDuringItsParentsHook) {
    auto parkingOwner = Node::create();
    Node* parking = parkingOwner.get();
    Node* holder = scene()->addChild(Node::create());
    holder->addChild(named("before"));
    // The child that moves stands between two others, so the parent's walk over its children still
    // has one to visit after the list has shrunk.
    holder->addChild(std::make_unique<MovesAwayOnExitStart>(&parking));
    holder->addChild(named("after"));
    // The hook is called directly, so nothing but the hook itself changes the tree: three children
    // become two, and the parked node gains one.
    holder->onExitTransitionDidStart();
    EXPECT_EQ(holder->getChildrenCount(), 2u);
    EXPECT_EQ(parking->getChildrenCount(), 1u);
}

}  // namespace
