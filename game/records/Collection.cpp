/*
 * Turns a food's type and position into store keys and keeps the stored values in memory. The
 * constructor reads them once; the getters then answer from memory, and a change sets the member
 * first and saves that same value after it. Loading and saving build their keys with the same
 * functions, so a value is found again under the name it was saved with.
 */
#include "game/records/Collection.h"

#include <cstdio>

#include "game/foundation/DataManager.h"
#include "game/foundation/StoredKeys.h"

namespace {

constexpr bool kProtected = true;

// The 64 bytes suffice for the longest two-number key: 25 characters of the no-eat text, two ints
// of up to 11 characters and an underscore make 48, plus the terminator.
std::string keyOf(const char* format, int a, int b) {
    char key[64];
    std::snprintf(key, sizeof key, format, a, b);
    return key;
}

// A count that no longer reads as a number (the store gives -1) starts again from 0 rather
// than hiding the food or keeping a negative count; one past the limit stops at it.
int readCount(const std::string& key) {
    return storedCount(DataManager::getInstance()->loadData(key, 0, kProtected));
}

}  // namespace

std::string Collection::unlockKey(int t, int f) {
    return keyOf("COLLECTION_UNLOCK_%d_%d", t, f);
}
std::string Collection::newKey(int t, int f) {
    return keyOf("COLLECTION_NEW_%d_%d", t, f);
}
std::string Collection::noEatKey(int t, int f) {
    return keyOf("COLLECTION_TOGGLE_NO_EAT_%d_%d", t, f);
}
std::string Collection::eatCountKey(int t, int f) {
    return keyOf("COLLECTION_EATCOUNT_%d_%d", t, f);
}
std::string Collection::deathCountKey(int t, int f) {
    return keyOf("COLLECTION_DEADCOUNT_%d_%d", t, f);
}
// The cause number follows the word without an underscore: cause 1 of food (2, 5) is
// "COLLECTION_DEADCAUSE1_2_5". A changed format would no longer find the causes already saved.
std::string Collection::deathCauseKey(int cause, int t, int f) {
    char key[64];
    std::snprintf(key, sizeof key, "COLLECTION_DEADCAUSE%d_%d_%d", cause, t, f);
    return key;
}

Collection::Collection(int typeIndex, int foodIndex)
    : typeIndex_(typeIndex), foodIndex_(foodIndex) {
    DataManager* data = DataManager::getInstance();
    unlocked_ = data->loadData(unlockKey(typeIndex, foodIndex), false, kProtected);
    newMark_ = data->loadData(newKey(typeIndex, foodIndex), false, kProtected);
    noEat_ = data->loadData(noEatKey(typeIndex, foodIndex), false, kProtected);
    eatCount_ = readCount(eatCountKey(typeIndex, foodIndex));
    deathCount_ = readCount(deathCountKey(typeIndex, foodIndex));
    for (int k = 0; k < kCauseCount; ++k) {
        deathCauses_[k] = data->loadData(deathCauseKey(k, typeIndex, foodIndex), false, kProtected);
    }
}

void Collection::unlock() {
    unlocked_ = true;
    DataManager::getInstance()->saveData(unlockKey(typeIndex_, foodIndex_), true, kProtected);
}

void Collection::setNew(bool isNew) {
    newMark_ = isNew;
    DataManager::getInstance()->saveData(newKey(typeIndex_, foodIndex_), isNew, kProtected);
}

void Collection::setNoEat(bool noEat) {
    noEat_ = noEat;
    DataManager::getInstance()->saveData(noEatKey(typeIndex_, foodIndex_), noEat, kProtected);
}

void Collection::addEat() {
    // Adds in 64 bits, so a count at the top of the int range cannot overflow before storedCount
    // limits it.
    eatCount_ = storedCount(static_cast<long long>(eatCount_) + 1);
    DataManager::getInstance()->saveData(eatCountKey(typeIndex_, foodIndex_), eatCount_,
                                         kProtected);
}

void Collection::addDeath() {
    deathCount_ = storedCount(static_cast<long long>(deathCount_) + 1);
    DataManager::getInstance()->saveData(deathCountKey(typeIndex_, foodIndex_), deathCount_,
                                         kProtected);
}

void Collection::unlockDeathCause(int k) {
    // A cause outside 0..2 would write past the array and save a key that the constructor does not
    // read.
    if (k < 0 || k >= kCauseCount) {
        return;
    }
    deathCauses_[k] = true;
    DataManager::getInstance()->saveData(deathCauseKey(k, typeIndex_, foodIndex_), true,
                                         kProtected);
}

bool Collection::isUnlockDeathCause(int k) const {
    return k >= 0 && k < kCauseCount && deathCauses_[k];
}
