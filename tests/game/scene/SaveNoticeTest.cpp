// A disk that fills up under a running game: the player is told, the game plays on, and once
// saving works again the notice goes and everything played meanwhile is stored, each life
// whole.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Label.h"
#include "engine/store/UserStore.h"
#include "game/foundation/StoredKeys.h"
#include "game/records/TimedBonus.h"
#include "game/shell/SaveNotice.h"
#include "tests/game/scene/GameSceneFixture.h"

namespace {

class SaveNoticeTest : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        SaveNotice::install();
    }
    void TearDown() override {
        engine::UserStore::simulateFullDisk(false);
        SaveNotice::uninstall();
        GameSceneFixture::TearDown();
    }
    std::string noticeText() const {
        engine::Node* notice = engine::Director::getInstance().getNotificationNode();
        auto* text =
            notice != nullptr ? notice->getChildByName<engine::Label>("saveNoticeText") : nullptr;
        return text != nullptr ? text->getString() : "";
    }
    void restart() {
        Game::destroyInstance();
        Game::getInstance()->initInstance();
    }
};

TEST_F(SaveNoticeTest, AFullDiskIsToldAndTheLivesAreStoredWholeOnceSavingWorks) {
    startRun();
    EXPECT_FALSE(SaveNotice::isShowing());

    engine::UserStore::simulateFullDisk(true);
    reachDay(3);
    dieByEating();
    step(0.1);
    EXPECT_TRUE(SaveNotice::isShowing());
    EXPECT_EQ(noticeText(), LocaleManager::getInstance()->getString(SaveNotice::kTextKey, "?"));
    EXPECT_NE(noticeText(), SaveNotice::kTextKey);
    // The game plays on with what it could not save: a second life, recorded after the first.
    ASSERT_TRUE(tap("retry"));
    finishDayStart();
    step(1.0);
    ASSERT_NE(scene(), nullptr);
    reachDay(2);
    dieByEating();
    EXPECT_EQ(game()->getRecordManager()->getTotalRecords(), 2);
    step(SaveNotice::kRetrySeconds * 2);
    EXPECT_TRUE(SaveNotice::isShowing()) << "still full: still told";

    engine::UserStore::simulateFullDisk(false);
    step(SaveNotice::kRetrySeconds + 0.1);
    EXPECT_FALSE(SaveNotice::isShowing());
    EXPECT_FALSE(data()->hasUnsavedData());

    // Both lives are in the file, each with all of its fields.
    store.reopen();
    EXPECT_EQ(stored("MY_TOTAL_SAVED_RECORD"), 2);
    for (int i = 0; i < 2; ++i) {
        for (const char* field : {"RECORD_DAYS_", "RECORD_FOODTYPE_", "RECORD_FOODID_",
                                  "RECORD_CAUSEINDEX_", "RECORD_DATE_", "DEATH_INDEX_"}) {
            EXPECT_TRUE(store.store().hasKey(field + std::to_string(i))) << field << i;
        }
    }
    EXPECT_EQ(stored("RECORD_DAYS_0"), 3);
    EXPECT_EQ(stored("RECORD_DAYS_1"), 2);
}

TEST_F(SaveNoticeTest, TheNoticeGoesWithTheFirstSaveThatWorks) {
    startRun();
    engine::UserStore::simulateFullDisk(true);
    earnPoints(3);
    dieByEating();
    step(0.1);
    ASSERT_TRUE(SaveNotice::isShowing());
    const int balance = player()->getAnotherFoodCount();
    // Space comes back and the player's next save stores it all, before any retry.
    engine::UserStore::simulateFullDisk(false);
    data()->saveData(kReviewedKey, true, true);
    step(0.1);
    EXPECT_FALSE(SaveNotice::isShowing());
    store.reopen();
    EXPECT_EQ(stored("MY_TOTAL_SAVED_RECORD"), 1);
    EXPECT_EQ(stored(kAnotherFoodLeftKey), balance);
}

TEST_F(SaveNoticeTest, TheNoticeSpeaksThePlayersLanguage) {
    for (int language : {LocaleManager::kJapanese, LocaleManager::kTraditionalChinese,
                         LocaleManager::kSimplifiedChinese, LocaleManager::kEnglish}) {
        game()->setLanguage(language);
        engine::UserStore::simulateFullDisk(true);
        // A value the store does not hold yet: writing what it holds writes nothing.
        data()->saveData(kDieCountKey, 100 + language, true);
        step(0.1);
        ASSERT_TRUE(SaveNotice::isShowing()) << language;
        const std::string text = noticeText();
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, SaveNotice::kTextKey) << language;
        EXPECT_EQ(text, LocaleManager::getInstance()->getString(SaveNotice::kTextKey, ""))
            << language;
        engine::UserStore::simulateFullDisk(false);
        step(SaveNotice::kRetrySeconds + 0.1);
        EXPECT_FALSE(SaveNotice::isShowing());
    }
}

}  // namespace
