/*
 * Checks the grid of per-food statistics that is built from the food catalogue and kept in the
 * store. A CollectionManager takes its rows and columns from the catalogue, and each entry writes
 * its own changes under keys made from its position. Tests change entries, then look at the stored
 * keys or build a second manager to see what a restart would read.
 */
#include <gtest/gtest.h>

#include "game/gameplay/DataRes.h"
#include "game/records/CollectionManager.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/records/TestStore.h"

namespace {

// Two foods in group 1, one in group 6 and the nothing-to-eat entry in group 7.
class CollectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reader.loadXMLText(
            foodDataXml({{.type = 1, .name = "a"}, {.type = 1, .name = "b"}, {.type = 6}})));
    }
    // Each call builds a manager that reads the store anew, so calling it again after a change
    // acts as a restart.
    std::unique_ptr<CollectionManager> load() {
        return std::make_unique<CollectionManager>(reader.getFoodManager());
    }

    TestStore store;
    DataRes reader;
};

TEST_F(CollectionManagerTest, TheGridMatchesTheCatalogue) {
    auto collection = load();
    const auto grid = collection->getAllCollection();
    ASSERT_EQ(grid.size(), 7u);
    // Groups count from 1 and rows from 0: the two foods of group 1 fill row 0, the food of group
    // 6 is in row 5 and the group 7 entry in row 6.
    const size_t sizes[] = {2, 0, 0, 0, 0, 1, 1};
    for (size_t i = 0; i < 7; ++i) {
        ASSERT_EQ(grid[i].size(), sizes[i]) << "row " << i;
        for (size_t j = 0; j < grid[i].size(); ++j) {
            EXPECT_EQ(grid[i][j]->getTypeIndex(), static_cast<int>(i));
            EXPECT_EQ(grid[i][j]->getFoodIndex(), static_cast<int>(j));
            // Comparing pointers shows that the grid hands out the manager's own entries, not
            // copies, so a change through either is seen by both.
            EXPECT_EQ(grid[i][j], collection->getCollection(i, j));
        }
    }
    // Column 2 is one past the two foods of row 0, and row 7 one past the last row. Both give
    // null, as does a negative row.
    EXPECT_EQ(collection->findCollection(0, 2), nullptr);
    EXPECT_EQ(collection->findCollection(7, 0), nullptr);
    EXPECT_EQ(collection->findCollection(-1, 0), nullptr);
    // A missing catalogue gives an empty grid instead of seven empty rows.
    EXPECT_TRUE(CollectionManager(nullptr).getAllCollection().empty());
}

TEST_F(CollectionManagerTest, AFreshInstallationHasMetNothing) {
    auto collection = load();
    for (const auto& row : collection->getAllCollection()) {
        // The group 7 entry is covered by this loop too, as the grid includes it.
        for (const Collection* entry : row) {
            EXPECT_FALSE(entry->isUnlock() || entry->isNew() || entry->toggledNoEat());
            EXPECT_EQ(entry->getEat(), 0);
            EXPECT_EQ(entry->getDeath(), 0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_FALSE(entry->isUnlockDeathCause(k));
            }
        }
    }
    EXPECT_EQ(collection->getFoodAteCount(), 0);
}

TEST_F(CollectionManagerTest, EveryChangeIsStoredAtOnceUnderItsKey) {
    auto collection = load();
    Collection* entry = collection->getCollection(0, 1);
    entry->unlock();
    entry->setNew(true);
    entry->setNoEat(true);
    entry->addEat();
    entry->addEat();
    entry->addDeath();
    entry->unlockDeathCause(2);
    // The manager is still alive and no save was called, so what is read below was written by the
    // changes themselves.
    DataManager* data = store.data();
    EXPECT_TRUE(data->loadData("COLLECTION_UNLOCK_0_1", false, true));
    EXPECT_TRUE(data->loadData("COLLECTION_NEW_0_1", false, true));
    EXPECT_TRUE(data->loadData("COLLECTION_TOGGLE_NO_EAT_0_1", false, true));
    EXPECT_EQ(data->loadData("COLLECTION_EATCOUNT_0_1", 0, true), 2);
    EXPECT_EQ(data->loadData("COLLECTION_DEADCOUNT_0_1", 0, true), 1);
    // The cause number comes directly after DEADCAUSE, before the row and column.
    EXPECT_TRUE(data->loadData("COLLECTION_DEADCAUSE2_0_1", false, true));
    EXPECT_FALSE(data->loadData("COLLECTION_DEADCAUSE0_0_1", false, true));
    EXPECT_NE(store.store().getStringForKey("COLLECTION_EATCOUNT_0_1"), "2") << "protected";

    // Reopening the store before the second load makes the values come from what was kept, not
    // from the first manager's entries.
    store.reopen();
    auto restarted = load();
    const Collection* again = restarted->getCollection(0, 1);
    EXPECT_TRUE(again->isUnlock());
    EXPECT_TRUE(again->isNew());
    EXPECT_TRUE(again->toggledNoEat()) << "a barred food stays barred after a restart";
    EXPECT_EQ(again->getEat(), 2);
    EXPECT_EQ(again->getDeath(), 1);
    EXPECT_TRUE(again->isUnlockDeathCause(2));
    EXPECT_FALSE(again->isUnlockDeathCause(0));
    EXPECT_FALSE(restarted->getCollection(0, 0)->isUnlock()) << "the neighbour is untouched";
}

TEST_F(CollectionManagerTest, CauseIndexesOutsideZeroToTwoAreIgnored) {
    auto collection = load();
    Collection* entry = collection->getCollection(0, 0);
    entry->unlockDeathCause(3);
    entry->unlockDeathCause(-1);
    EXPECT_FALSE(entry->isUnlockDeathCause(3));
    EXPECT_FALSE(entry->isUnlockDeathCause(-1));
    // An ignored index must leave no key behind either, not just read as locked.
    EXPECT_FALSE(store.store().hasKey("COLLECTION_DEADCAUSE3_0_0"));
}

TEST_F(CollectionManagerTest, EatenFoodsAreCountedInTheSixRegularRowsOnly) {
    auto collection = load();
    collection->getCollection(6, 0)->addEat();
    EXPECT_EQ(collection->getFoodAteCount(), 0) << "group 7 never counts";
    // Foods are counted, not meals: two meals of one food and one of another make 2, although
    // three were eaten.
    collection->getCollection(0, 1)->addEat();
    collection->getCollection(0, 1)->addEat();
    collection->getCollection(5, 0)->addEat();
    EXPECT_EQ(collection->getFoodAteCount(), 2);
}

TEST_F(CollectionManagerTest, DamagedCountsStartAgainFromZero) {
    // Plain text is not a valid protected value, so both counts read as damaged.
    store.store().setStringForKey("COLLECTION_EATCOUNT_0_0", "edited");
    store.store().setStringForKey("COLLECTION_DEADCOUNT_0_0", "edited");
    auto collection = load();
    Collection* entry = collection->getCollection(0, 0);
    EXPECT_EQ(entry->getEat(), 0);
    EXPECT_EQ(entry->getDeath(), 0);
    entry->addEat();
    // The first change after the damage replaces the bad text with a readable count, starting from
    // 0.
    EXPECT_EQ(store.data()->loadData("COLLECTION_EATCOUNT_0_0", 0, true), 1);
}

}  // namespace
