/*
 * Builds the list of past lives in one pass: it fetches the records, sizes a scroll view to them,
 * places one card per record and then ties the scroll arrows to the view's movement. All of it
 * happens in the constructor, which reads the context's paper, layout and store, so these must be
 * filled before.
 */
#include "game/records/RecordsTab.h"

#include <algorithm>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "game/records/RecordCard.h"
#include "game/records/RecordManager.h"
#include "game/records/RecordSceneParts.h"

using engine::Size;
using engine::Vec2;
using L = RecordSceneLayout;

namespace {
constexpr int kZTab = 2;
}

RecordsTab::RecordsTab(const RecordSceneContext& context) {
    const RecordSceneLayout& l = context.layout;
    layer_ =
        context.addLayer(context.paper, "recordLayer", l.tabLayerSize, l.tabLayerOrigin, kZTab);
    const Size size = l.tabLayerSize;

    std::vector<Record*> lives;
    // Without a store the list stays empty and the tab is built with no rows.
    if (context.records != nullptr) {
        lives = context.records->getCanReadRecord();
    }
    // The store answers newest first; the list reads from the oldest down to the newest.
    std::reverse(lives.begin(), lives.end());
    rowCount_ = static_cast<int>(lives.size());

    auto view = engine::ui::ScrollView::create();
    view->setName("recordList");
    view->setContentSize(size);
    view->setBounceEnabled(true);
    view->setScrollBarEnabled(false);
    view->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    view->setPosition(Vec2(size.width / 2, size.height));
    const float innerHeight = L::kRecordRowHeight * static_cast<float>(rowCount_);
    view->setInnerContainerSize(Size(size.width, innerHeight));
    list_ = layer_->addChild(std::move(view));

    // Rows hang from the top of the content, whichever is taller: the list or its view.
    const float top = std::max(size.height, innerHeight);
    // Positions count upwards, so row 0 gets the greatest y. With 3 rows in a view 640 high, top
    // is 640 and the rows sit at 590, 490 and 390; with 17 rows top is 1700 and they run from 1650
    // down to 50.
    for (int i = 0; i < rowCount_; ++i) {
        auto card = RecordCard::create(*lives[i], context);
        card->setPosition(Vec2(size.width / 2, top - L::kRecordRowHeight * (i + 0.5f)));
        list_->addChild(std::move(card));
    }

    arrows_ =
        std::make_unique<ScrollArrows>(layer_, size.height, l.arrowLift, innerHeight > size.height);
    // The listener holds this, so the tab must outlive the list's events and stay at its address.
    list_->addEventListener([this](engine::Node*, engine::ui::ScrollView::EventType type) {
        if (type == engine::ui::ScrollView::EventType::CONTAINER_MOVED) {
            arrows_->update(*list_);
        }
    });
}
