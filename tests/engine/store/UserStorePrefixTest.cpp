/*
 * Checks the walk over all entries whose key starts with a given prefix. The fixture fills a store
 * that is never opened on a file, with keys lying just inside and just outside the ranges asked
 * for. A helper collects what the walk visits, and the tests compare it with the expected keys,
 * their order and their text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/store/UserStore.h"

namespace engine {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies each key and text, since a string_view does not own its bytes and the walk may end their
// life after the callback. It also checks that the returned count equals the number of calls.
Entries entriesWithPrefix(UserStore& store, const std::string& prefix) {
    Entries found;
    const size_t visited =
        store.forEachStringWithPrefix(prefix, [&](std::string_view key, std::string_view text) {
            found.emplace_back(std::string(key), std::string(text));
        });
    EXPECT_EQ(visited, found.size());
    return found;
}

// Neighbours of a prefix on both sides of the key order, and entries of every type.
class UserStorePrefixTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setStringForKey("RECORD_DAYS_0", "first");
        store.setStringForKey("RECORD_DAYS_10", "tenth");
        store.setStringForKey("RECORD_DAYS_2", "second");
        store.setIntegerForKey("RECORD_DAYS_3", 42);
        store.setBoolForKey("RECORD_DAYS_4", true);
        store.setFloatForKey("RECORD_DAYS_5", 0.5f);
        store.setStringForKey("RECORD_DAYS", "the prefix itself");
        store.setStringForKey("RECORD_DAYR", "just before");
        store.setStringForKey("RECORD_DAYT", "just after");
        // Byte 0x7f sorts after '_' (0x5f), so this key ends the range of "RECORD_DAYS" and lies
        // outside that of "RECORD_DAYS_".
        store.setStringForKey("RECORD_DAYS\x7f", "byte 0x7f after the prefix");
        store.setStringForKey("record_days_1", "other case");
        // No byte is larger than 0xff, so the end of this range can't be found by raising the
        // prefix's last byte by one.
        store.setStringForKey("\xff\xff", "all 0xff");
        store.setStringForKey("\xff\xff-tail", "0xff and more");
    }
    UserStore store;
};

TEST_F(UserStorePrefixTest, VisitsExactlyTheKeysWithThePrefixInKeyOrderAsTheGettersReadThem) {
    const Entries found = entriesWithPrefix(store, "RECORD_DAYS_");
    // The order is by bytes, not by number: "RECORD_DAYS_10" comes before "RECORD_DAYS_2" because
    // '1' is less than '2'. Values of other types arrive as text.
    const Entries expected = {
        {"RECORD_DAYS_0", "first"}, {"RECORD_DAYS_10", "tenth"}, {"RECORD_DAYS_2", "second"},
        {"RECORD_DAYS_3", "42"},    {"RECORD_DAYS_4", "true"},   {"RECORD_DAYS_5", "0.5"},
    };
    EXPECT_EQ(found, expected);
    for (const auto& [key, text] : found) {
        // The walk and the string getter must turn numbers and flags into the same text.
        EXPECT_EQ(store.getStringForKey(key, "missing"), text) << key;
    }
}

TEST_F(UserStorePrefixTest, PrefixRangesMatchByteForByte) {
    struct Case {
        std::string prefix;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"RECORD_DAYS",
         {"RECORD_DAYS", "RECORD_DAYS_0", "RECORD_DAYS_10", "RECORD_DAYS_2", "RECORD_DAYS_3",
          "RECORD_DAYS_4", "RECORD_DAYS_5", "RECORD_DAYS\x7f"}},
        {"RECORD_DAYT", {"RECORD_DAYT"}},
        {"record_", {"record_days_1"}},
        {"\xff", {"\xff\xff", "\xff\xff-tail"}},
        {"\xff\xff-", {"\xff\xff-tail"}},
        {"NO_SUCH_", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        for (const auto& entry : entriesWithPrefix(store, c.prefix)) {
            keys.push_back(entry.first);
        }
        // The key that equals the prefix counts as a match, case matters, and a prefix without
        // matches gives an empty list.
        EXPECT_EQ(keys, c.keys) << "prefix \"" << c.prefix << "\"";
    }
}

TEST_F(UserStorePrefixTest, AnEmptyPrefixVisitsEveryEntry) {
    // The number is that of the entries made in SetUp, so it has to change along with them.
    EXPECT_EQ(entriesWithPrefix(store, "").size(), 13u);
}

}  // namespace
}  // namespace engine
