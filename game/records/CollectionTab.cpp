/*
 * Builds the record scene's food collection: a scrolling grid of cells, a header with the player's
 * balance, a detail page for one food and a tutorial overlay. Tapping a met food clears its new
 * mark, fills the page and hides grid, header and timed bonus; closing the page brings them back
 * and refreshes the balance. The grid is laid out once, in the constructor, and later calls change
 * just the visibility of its marks. The marks sit in a table indexed like the catalogue, which
 * ties the cell building to the tap handling.
 */
#include "game/records/CollectionTab.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SmartButton.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/PanelParts.h"
#include "game/gameplay/Player.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordScene.h"
#include "game/records/RecordSceneParts.h"
#include "game/records/TimedBonus.h"
#include "game/shell/Game.h"

using engine::Node;
using engine::Size;
using engine::Vec2;
using L = RecordSceneLayout;
using record_scene::kBlack;

namespace {

constexpr int kZTab = 2;
constexpr int kZHeader = 50;
constexpr int kZCounter = 10000;
constexpr int kNewMarkTag = 1000;
constexpr float kBarredSignScale = 0.4f;
// The tutorial's stacking on the scene and inside its node.
constexpr int kZTutorial = 100;
// The blocker lies on the scene itself, above the header (50) and below the tutorial node (100).
// The other two values and the button menu stack inside that node: dim 80, picture 90, menu 100.
constexpr int kZTutorialBlocker = 70;
constexpr int kZTutorialPicture = 90;
constexpr int kZTutorialDim = 80;
constexpr uint8_t kTutorialDim = 200;

// Pads the numbers as the format asks: type 3, id 7 with the plain icon format gives
// "clct_icon/clct_03_007.png". The longest name used, with a two-digit type and a three-digit id,
// takes 31 of the 48 bytes.
std::string iconName(const char* format, int type, int id) {
    char name[48];
    std::snprintf(name, sizeof name, format, type, id);
    return name;
}

}  // namespace

// The order matters: loadFoodCount writes to both the header's label and the page, so both must
// exist before it runs. The page's callbacks hold `this`, so the tab must stay at its address
// while the page lives.
CollectionTab::CollectionTab(const RecordSceneContext& context, RecordScene& scene)
    : context_(context), scene_(scene) {
    buildHeader();
    buildGrid();
    page_ = std::make_unique<FoodDetailPage>(
        context, [this] { foodCloseBtnCallback(); }, [this] { loadFoodCount(); });
    loadFoodCount();
}

void CollectionTab::buildHeader() {
    const RecordSceneLayout& l = context_.layout;
    // The header lies on the scene, over the paper, at the tab layer's place.
    headerLayer_ = context_.addLayer(context_.scene, "headerLayer", l.tabLayerSize,
                                     l.tabLayerOrigin, kZHeader);
    context_.addSprite(headerLayer_, "turuPowerHeader", context_.localised("turupwr_clct_off.png"),
                       l.headerPicture, 0, Vec2::ANCHOR_TOP_LEFT);
    // Our header picture has its balance box at the same place in every language, so the
    // Chinese pictures need no offset of their own.
    balance_ = context_.addLabel(headerLayer_, "turuPowerCount", "0", 30, kBlack,
                                 Vec2::ANCHOR_MIDDLE_LEFT, l.headerPicture + Vec2(320, -38));
    headerLayer_->setVisible(false);
}

void CollectionTab::buildGrid() {
    const RecordSceneLayout& l = context_.layout;
    deathLayer_ =
        context_.addLayer(context_.paper, "deathLayer", l.tabLayerSize, l.tabLayerOrigin, kZTab);
    const Size size = l.tabLayerSize;

    std::vector<FoodGroup> groups;
    if (context_.catalogue != nullptr) {
        groups = context_.catalogue->getAllFoods();
    }
    totalFoods_ = 0;
    for (const FoodGroup& group : groups) {
        totalFoods_ += static_cast<int>(group.size());
    }
    // Rounds up so that a partly filled last row gets its full height: with five per row, 52 foods
    // give (52 + 4) / 5 = 11 rows, and no foods give 0.
    const int rows = (totalFoods_ + L::kCellsPerRow - 1) / L::kCellsPerRow;

    auto view = engine::ui::ScrollView::create();
    view->setName("collectionGrid");
    // With the anchor at the top middle, a layer 900 high gets a view 785 high whose top is at
    // 775, so it reaches 10 below the layer's bottom edge. The counter, at 780, stands just above
    // it.
    view->setContentSize(Size(size.width, size.height - 115));
    view->setBounceEnabled(true);
    view->setScrollBarEnabled(false);
    view->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    view->setPosition(Vec2(size.width / 2, size.height - 125));
    const float innerHeight = L::kCellSize * static_cast<float>(rows);
    view->setInnerContainerSize(Size(size.width, innerHeight));
    grid_ = deathLayer_->addChild(std::move(view));

    // Cells of 100 x 100 in rows of five, centred, hanging from the top of the content.
    const float viewHeight = grid_->getContentSize().height;
    // When the rows do not fill the view, they hang from the view's top instead of the content's:
    // with a view of 600 and three rows (300), the first row is centred at 550.
    const float top = std::max(viewHeight, innerHeight);
    // Half of the width the five cells leave over: a layer 640 wide gives 70, so the columns are
    // centred at 120, 220 and on to 520.
    const float left = (size.width - L::kCellSize * L::kCellsPerRow) / 2;
    // The table must have its full shape before the cells are built, because buildCell stores its
    // mark at [type - 1][id - 1] without a bounds check. The catalogue's numbers therefore have to
    // match the positions in its groups.
    newMarks_.assign(groups.size(), {});
    int cell = 0;
    knownFoods_ = 0;
    for (size_t t = 0; t < groups.size(); ++t) {
        newMarks_[t].assign(groups[t].size(), nullptr);
        for (FoodInfo* food : groups[t]) {
            // Cell 7 falls in column 2 of row 1, so its centre is 250 right of `left` and 150
            // below `top`.
            const int column = cell % L::kCellsPerRow;
            const int row = cell / L::kCellsPerRow;
            Node* placed = buildCell(food->type, food->id);
            placed->setPosition(
                Vec2(left + L::kCellSize * (column + 0.5f), top - L::kCellSize * (row + 0.5f)));
            ++cell;
        }
    }

    // The counter: foods met, then "/" and the number of foods there are to meet (the
    // nothing-to-eat entry is not one).
    engine::Label* known =
        context_.addLabel(deathLayer_, "knownFoodsCount", std::to_string(knownFoods_), 32, kBlack,
                          Vec2::ANCHOR_BOTTOM_LEFT, Vec2(40, size.height - 120), kZCounter);
    // The total starts where the first number ends, so it follows that label's width. Without a
    // catalogue the count is 0, and the lower limit keeps it from showing as -1.
    context_.addLabel(
        deathLayer_, "totalFoodsCount", "/" + std::to_string(std::max(0, totalFoods_ - 1)), 26,
        kBlack, Vec2::ANCHOR_BOTTOM_LEFT,
        Vec2(known->getPositionX() + known->getContentSize().width, known->getPositionY() + 2),
        kZCounter);

    arrows_ = std::make_unique<ScrollArrows>(deathLayer_, size.height - 120, l.arrowLift,
                                             innerHeight > viewHeight);
    // The listener uses the arrows unchecked, so they are created before it is attached.
    grid_->addEventListener([this](Node*, engine::ui::ScrollView::EventType type) {
        if (type == engine::ui::ScrollView::EventType::CONTAINER_MOVED) {
            arrows_->update(*grid_);
        }
    });
}

// One cell of the grid (type and id 1-based): the food's icon when it has been met, a
// question icon when not, nothing for the nothing-to-eat group.
Node* CollectionTab::buildCell(int type, int id) {
    const int typeIndex = type - 1;
    const int foodIndex = id - 1;
    Collection* entry = context_.collection != nullptr
                            ? context_.collection->findCollection(typeIndex, foodIndex)
                            : nullptr;
    // A food without an entry, as when there is no collection at all, takes the same path as one
    // not yet met.
    if (entry != nullptr && entry->isUnlock()) {
        ++knownFoods_;
        auto button = SmartButton::create(iconName("clct_icon/clct_%02d_%03d.png", type, id),
                                          iconName("clct_icon_on/clct_%02d_%03d_on.png", type, id),
                                          "", engine::ui::TextureResType::PLIST);
        button->setName(iconName("food_%d_%d", type, id));
        button->addClickEventListener(
            [this, typeIndex, foodIndex](Node*) { foodBtnCallback(typeIndex, foodIndex); });
        // The height is read before the button is moved into the grid, since the local pointer is
        // empty afterwards. The mark and the sign are placed from it.
        const float height = button->getContentSize().height;
        Node* placed = grid_->addChild(std::move(button));

        engine::Sprite* mark =
            context_.addSprite(placed, "new", "new.png", Vec2(0, height), 0, Vec2::ANCHOR_TOP_LEFT);
        mark->setTag(kNewMarkTag);
        mark->setVisible(entry->isNew());
        newMarks_[typeIndex][foodIndex] = mark;

        engine::Sprite* sign =
            context_.addSprite(placed, "barredSign", context_.localised("no_show_sign_.png"),
                               Vec2(0, height - 37), 0, Vec2::ANCHOR_MIDDLE_LEFT);
        sign->setScale(kBarredSignScale);
        sign->setVisible(entry->toggledNoEat());
        // Gives the entry a plain pointer to the sign, so code that holds just the entry can reach
        // it. The grid still owns the sign.
        entry->setBarredSign(sign);
        return placed;
    }
    if (type != FoodManager::kNothingToEatType) {
        auto locked = engine::Sprite::createWithSpriteFrameName("clct_icon/clct_00_000.png");
        locked->setName("lockedFood");
        return grid_->addChild(std::move(locked));
    }
    // An invisible cell of normal size keeps this food's place in the grid. Its middle anchor
    // matches the positions buildGrid sets, which are cell centres.
    auto empty = Node::create();
    empty->setName("emptyCell");
    empty->setContentSize(Size(L::kCellSize, L::kCellSize));
    empty->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return grid_->addChild(std::move(empty));
}

// Updates the header and the barring part of the page together so that both show the same balance;
// without a player both show 0.
void CollectionTab::loadFoodCount() {
    const int balance = context_.player != nullptr ? context_.player->anotherFoodCount : 0;
    balance_->setString(std::to_string(balance));
    page_->barring().showBalance(balance);
}

// --- The detail page --------------------------------------------------------------------------

void CollectionTab::foodBtnCallback(int typeIndex, int foodIndex) {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    // The indexes are 0-based here, while the catalogue counts from 1. An unknown food leaves the
    // grid as it was, with just the click heard.
    FoodInfo* food = context_.catalogue != nullptr
                         ? context_.catalogue->getFood(typeIndex + 1, foodIndex + 1)
                         : nullptr;
    if (food == nullptr) {
        return;
    }
    Collection* entry = context_.collection != nullptr
                            ? context_.collection->findCollection(typeIndex, foodIndex)
                            : nullptr;
    if (entry != nullptr) {
        entry->setNew(false);
    }
    // The slot is null for a food that was not met when the grid was built, so it is tested after
    // both bounds.
    if (typeIndex < static_cast<int>(newMarks_.size()) &&
        foodIndex < static_cast<int>(newMarks_[typeIndex].size()) &&
        newMarks_[typeIndex][foodIndex] != nullptr) {
        newMarks_[typeIndex][foodIndex]->setVisible(false);
    }
    // The page is filled while still hidden, and the entry handed over may be null.
    page_->fill(*food, entry);

    // foodCloseBtnCallback undoes these switches one by one; a layer or flag added here needs its
    // counterpart there.
    deathLayer_->setVisible(false);
    headerLayer_->setVisible(false);
    scene_.timedBonus().layer()->setVisible(false);
    scene_.setOnCollectionTab(false);
    page_->layer()->setVisible(true);
    scene_.setDialogOpen(true);
}

void CollectionTab::foodCloseBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    // Refreshed before the header returns, so it does not reappear with an old balance.
    loadFoodCount();
    page_->layer()->setVisible(false);
    scene_.setDialogOpen(false);
    deathLayer_->setVisible(true);
    headerLayer_->setVisible(true);
    scene_.setOnCollectionTab(true);
    // The bonus comes back when it is available now.
    scene_.timedBonus().checkBonusTimer();
    page_->barring().close();
}

// --- The tutorial -----------------------------------------------------------------------------

void CollectionTab::tutorialLayer() {
    const RecordSceneLayout& l = context_.layout;
    // Built on the first call and kept; later calls just show and enable the same nodes again.
    if (tutorialNode_ == nullptr) {
        tutorialNode_ = context_.addLayer(context_.scene, "tutorialNode", Size(l.W, l.H),
                                          Vec2::ZERO, kZTutorial);
        // The blocker is a child of the scene, not of the tutorial node, so hiding that node does
        // not switch it off. It has to be enabled and disabled separately.
        tutorialBlocker_ = addTouchBlocker(context_.scene, kZTutorialBlocker, l.W, l.H);
        tutorialBlocker_->setName("tutorialBlocker");
        engine::Sprite* picture = context_.addSprite(
            tutorialNode_, "tutorialPicture", context_.localised("turupwr_eff3_tutorial.png"), l.C,
            kZTutorialPicture);
        auto dim = screenCover("black.png", l.W, l.H);
        dim->setName("tutorialDim");
        dim->setPosition(l.C);
        dim->setOpacity(kTutorialDim);
        tutorialNode_->addChild(std::move(dim), kZTutorialDim);
        tutorialMenu_ = addPanelMenu(tutorialNode_, "tutorialMenu", kZTutorial);
        addFrameButton(tutorialMenu_, context_.localised("close_2_off.png"),
                       context_.localised("close_2_on.png"),
                       Vec2(l.C.x, picture->getPositionY() - 290), "cancelTutorialLayer",
                       [this] { cancelTutorialLayerBtnCallback(); });
    }
    tutorialNode_->setVisible(true);
    tutorialMenu_->setEnabled(true);
    tutorialBlocker_->setEnabled(true);
}

void CollectionTab::cancelTutorialLayerBtnCallback() {
    // Cleared both in memory, for the running game, and in the store, for the next start.
    Game::getInstance()->firstStart = false;
    DataManager::getInstance()->saveData(kFirstStartGameKey, false, true);
    // The nodes are hidden rather than removed: this call comes from a button inside the menu, and
    // tutorialLayer reuses them.
    tutorialMenu_->setEnabled(false);
    tutorialNode_->setVisible(false);
    tutorialBlocker_->setEnabled(false);
}
