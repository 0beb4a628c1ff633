/*
 * Checks how DataManager turns values into text in a UserStore and back, where the last argument
 * of saveData and loadData chooses between plain and encrypted text. The manager and the tests
 * share one store, so a test can save a value and look at its raw text, or plant a text and see
 * what a load makes of it. A missing key gives the caller's default, while a text that is present
 * but unreadable gives a fixed fallback for its type. The last test moves to a store file to check
 * that groups opened through the manager survive a full disk whole.
 */
#include "game/foundation/DataManager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "GameSettings.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataEncryptor.h"

namespace {

// Each test gets its own in-memory store, so nothing leaks between tests or into the game's.
class DataManagerTest : public ::testing::Test {
protected:
    // Must stay above the manager: members are built in order and destroyed in reverse, so the
    // store outlives the manager that points to it.
    engine::UserStore store;
    DataManager data{&store};

    // The marker tells an absent key from a stored empty text.
    std::string raw(const std::string& key) { return store.getStringForKey(key, "<missing>"); }
};

TEST_F(DataManagerTest, MissingKeysGiveTheDefault) {
    EXPECT_EQ(data.loadData("ANOTHER_FOOD_LEFT", 20, true), 20);
    EXPECT_EQ(data.loadData("K", -7, false), -7);
    // Too large for 32 bits, so a load that narrowed the value on its way would show here.
    EXPECT_EQ(data.loadData("K", 5000000000LL, true), 5000000000LL);
    EXPECT_EQ(data.loadData("K", 3L, true), 3L);
    EXPECT_FLOAT_EQ(data.loadData("K", 0.25f, true), 0.25f);
    EXPECT_DOUBLE_EQ(data.loadData("K", 1.5, true), 1.5);
    EXPECT_TRUE(data.loadData("K", true, true));
    EXPECT_FALSE(data.loadData("K", false, true));
    EXPECT_EQ(data.loadData("K", std::string("dflt"), true), "dflt");
    // A bare literal converts to bool more readily than to std::string, so this checks that it is
    // still handled as text.
    EXPECT_EQ(data.loadData("K", "dflt", true), "dflt");
    // Loading with a default must not write that default into the store.
    EXPECT_FALSE(store.hasKey("K"));
}

TEST_F(DataManagerTest, ProtectedEntriesHoldBase64NotTheValue) {
    data.saveData("ANOTHER_FOOD_LEFT", 7, true);
    EXPECT_EQ(data.loadData("ANOTHER_FOOD_LEFT", 20, true), 7);
    const std::string stored = raw("ANOTHER_FOOD_LEFT");
    EXPECT_NE(stored, "7");
    // Base64 uses four characters for up to three bytes, so 12 characters stand for 7 to 9 bytes,
    // though the value is a single character.
    EXPECT_EQ(stored.size(), 12u);
    // Encrypting again must give the same text, so this holds only while the encryption is
    // deterministic for a given key.
    EXPECT_EQ(stored, DataEncryptor::getInstance()->encrypt("7", OMB_STORE_KEY));
}

// The text each type is stored as, read straight from the store of an unprotected save.
TEST_F(DataManagerTest, StoredFormsOfEveryType) {
    struct Case {
        std::string key;
        std::string expected;
    };
    data.saveData("int", -42, false);
    data.saveData("long", 1234567L, false);
    data.saveData("longlong", -9000000000LL, false);
    data.saveData("llmax", LLONG_MAX, false);
    data.saveData("true", true, false);
    data.saveData("false", false, false);
    data.saveData("half", 0.5f, false);
    // Floats keep seven significant digits: this one becomes 3.141593, and 12345678 becomes
    // 1.234568e+07, which reads back as 12345680. Changing the format would change what is stored
    // for the same value.
    data.saveData("float", 3.14159265f, false);
    data.saveData("floatsmall", 0.00001f, false);
    data.saveData("floatbig", 12345678.0f, false);
    data.saveData("floatwhole", 100.0f, false);
    data.saveData("double", 0.1, false);
    data.saveData("doublebig", 1e20, false);
    // Holds bytes outside ASCII and a "%d", which would come back altered if the text were ever
    // used as a format string.
    data.saveData("text", std::string("caf\xC3\xA9 %d"), false);
    data.saveData("literal", "abc", false);
    const std::vector<Case> cases = {
        {"int", "-42"},
        {"long", "1234567"},
        {"longlong", "-9000000000"},
        {"llmax", "9223372036854775807"},
        {"true", "1"},
        {"false", "0"},
        {"half", "0.5"},
        {"float", "3.141593"},
        {"floatsmall", "1e-05"},
        {"floatbig", "1.234568e+07"},
        {"floatwhole", "100"},
        {"double", "0.1"},
        {"doublebig", "1e+20"},
        {"text", "caf\xC3\xA9 %d"},
        {"literal", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw(c.key), c.expected) << c.key;
}

TEST_F(DataManagerTest, ProtectedRoundTripsOfEveryType) {
    data.saveData("i", INT_MIN, true);
    data.saveData("l", -5L, true);
    data.saveData("ll", 20171013185201LL, true);
    data.saveData("f", 2.75f, true);
    data.saveData("d", 1.0 / 3.0, true);
    data.saveData("b", false, true);
    // An empty text has to count as stored: the load below passes "x" as default and must not get
    // it back.
    data.saveData("s", std::string(""), true);
    data.saveData("s2", std::string(200, 'z'), true);
    EXPECT_EQ(data.loadData("i", 0, true), INT_MIN);
    EXPECT_EQ(data.loadData("l", 0L, true), -5L);
    EXPECT_EQ(data.loadData("ll", 0LL, true), 20171013185201LL);
    EXPECT_FLOAT_EQ(data.loadData("f", 0.0f, true), 2.75f);
    EXPECT_DOUBLE_EQ(data.loadData("d", 0.0, true), 1.0 / 3.0);
    // False is the telling value here, since both the default passed in and the fallback for
    // unreadable bools are true.
    EXPECT_FALSE(data.loadData("b", true, true));
    EXPECT_EQ(data.loadData("s", "x", true), "");
    EXPECT_EQ(data.loadData("s2", "", true), std::string(200, 'z'));
}

// Damaged protected values: integers -1, bool true, floating point 0, text empty.
TEST_F(DataManagerTest, DamagedProtectedValuesGiveTheirFallbacks) {
    for (const std::string damage : {"abc", "7", "", "QUJD", "lKudQnek", "lKudQnekv1"}) {
        store.setStringForKey("v", damage);
        // The defaults differ from the fallbacks, 20 against -1 here, so a load that treated
        // damage as a missing key would fail.
        EXPECT_EQ(data.loadData("v", 20, true), -1) << damage;
        EXPECT_EQ(data.loadData("v", 20LL, true), -1LL) << damage;
        EXPECT_TRUE(data.loadData("v", false, true)) << damage;
        EXPECT_EQ(data.loadData("v", 9.5f, true), 0.0f) << damage;
        EXPECT_EQ(data.loadData("v", 9.5, true), 0.0) << damage;
        EXPECT_EQ(data.loadData("v", "dflt", true), "") << damage;
        // Nothing is repaired.
        EXPECT_EQ(raw("v"), damage);
    }
}

TEST_F(DataManagerTest, UnprotectedIntegersReadTheLeadingNumber) {
    struct Case {
        std::string stored;
        int expected;
    };
    // Leading spaces and a sign are accepted and reading stops at the first character that doesn't
    // fit, so "0x10" gives 0. No digits, or a number beyond int, gives -1 and not a clamped value.
    // The default 5 is never returned, since the key exists.
    const std::vector<Case> cases = {
        {"12abc", 12},
        {"", -1},
        {"  42", 42},
        {"-3", -3},
        {"+8", 8},
        {"abc", -1},
        {"0x10", 0},
        {"99999999999", -1},
        {"2147483647", INT_MAX},
    };
    for (const Case& c : cases) {
        store.setStringForKey("n", c.stored);
        EXPECT_EQ(data.loadData("n", 5, false), c.expected) << c.stored;
    }
    store.setStringForKey("n", "99999999999");
    // The same text that was too big for an int is in range here, so the limit depends on the type
    // asked for.
    EXPECT_EQ(data.loadData("n", 5LL, false), 99999999999LL);
    store.setStringForKey("n", "0");
    EXPECT_FALSE(data.loadData("n", true, false));
    store.setStringForKey("n", "12.5kg");
    EXPECT_FLOAT_EQ(data.loadData("n", 1.0f, false), 12.5f);
    // Without a leading number, floating point falls back to 0 and not to the default 1.0.
    store.setStringForKey("n", "none");
    EXPECT_EQ(data.loadData("n", 1.0, false), 0.0);
}

TEST_F(DataManagerTest, ValueStoredPlainUnderAProtectedKeyIsUnreadable) {
    data.saveData("KEY_DIE_COUNT", 4, false);
    // The stored "4" is not encrypted text, so a protected load gives neither 4 nor the default 0
    // but the integer fallback.
    EXPECT_EQ(data.loadData("KEY_DIE_COUNT", 0, true), -1);
    // The default's own text is taken as "missing" and comes back unchanged.
    data.saveData("KEY_DIE_COUNT", 0, false);
    EXPECT_EQ(data.loadData("KEY_DIE_COUNT", 0, true), 0);
}

TEST_F(DataManagerTest, SwitchAndOtherBackEnds) {
    data.setCloudSave(true);
    data.saveDataSwitch("sw", "on", true);
    EXPECT_EQ(data.loadDataSwitch("sw", "", true), "on");
    // Even with cloud saving on, the switch puts the value where a local load finds it.
    EXPECT_EQ(data.loadDataLocal("sw", "", true), "on");
    EXPECT_TRUE(data.getCloudSave());
    data.saveDataDatabase("db", "x");
    EXPECT_FALSE(store.hasKey("db"));
    // The key exists in the local store, yet the database and cloud loads give an empty text, not
    // that value and not the default "d".
    EXPECT_EQ(data.loadDataDatabase("sw", "d"), "");
    EXPECT_EQ(data.loadDataCloud("sw", "d"), "");
}

TEST(DataManagerSingletonTest, UsesTheSharedStore) {
    EXPECT_EQ(DataManager::getInstance()->getStore(), &engine::UserStore::shared());
}

}  // namespace

// A purchase written through the manager on a store file whose disk fills up: the group is
// kept whole for the retry and stored whole once space is back.
TEST(DataManagerGroupTest, AGroupThatCannotBeSavedIsKeptWholeForTheRetry) {
    char pattern[] = "/tmp/omb-data-group-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/store.db";
    {
        engine::UserStore store;
        ASSERT_TRUE(store.open(path));
        DataManager data(&store);
        // Saved while there is room, so 100 is on disk before the group tries to replace it.
        data.saveData("ANOTHER_FOOD_LEFT", 100, true);

        engine::UserStore::simulateFullDisk(true);
        // Starts as true so that the later check proves commit() reported the failure.
        bool stored = true;
        {
            DataManager::Transaction purchase(data);
            data.saveData("ANOTHER_FOOD_LEFT", 30, true);
            {
                // Ends without a commit() of its own; its write still belongs to the outer group
                // and is kept along with it.
                DataManager::Transaction inner(data);
                data.saveData("COLLECTION_TOGGLE_NO_EAT_0_0", true, true);
            }
            stored = purchase.commit();
        }
        EXPECT_FALSE(stored);
        EXPECT_TRUE(data.hasUnsavedData());
        // The manager answers with the unsaved 30, not with the 100 still on disk.
        EXPECT_EQ(data.loadData("ANOTHER_FOOD_LEFT", 20, true), 30);
        EXPECT_TRUE(data.loadData("COLLECTION_TOGGLE_NO_EAT_0_0", false, true));
        EXPECT_FALSE(data.retrySaving());

        engine::UserStore::simulateFullDisk(false);
        EXPECT_TRUE(data.retrySaving());
        EXPECT_FALSE(data.hasUnsavedData());
        // A new group after the retry shows that normal saving has resumed.
        EXPECT_TRUE(data.runInTransaction([&] { data.saveData("KEY_DIE_COUNT", 1, true); }));
    }
    // The first store is gone by now, so these values can only come from the file.
    engine::UserStore store;
    ASSERT_TRUE(store.open(path));
    DataManager data(&store);
    EXPECT_EQ(data.loadData("ANOTHER_FOOD_LEFT", 20, true), 30);
    EXPECT_TRUE(data.loadData("COLLECTION_TOGGLE_NO_EAT_0_0", false, true));
    EXPECT_EQ(data.loadData("KEY_DIE_COUNT", 0, true), 1);
    // Closed first, so that the file is no longer in use when its directory is removed.
    store.close();
    std::filesystem::remove_all(dir);
}
