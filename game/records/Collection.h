#pragma once

#include <array>
#include <string>

namespace engine {
class Node;
}

// The collection entry of one catalogue food: met or not, new mark, barred from being
// offered, how often eaten and how often it killed, and which of its three causes of death
// have been seen. Every change is written through to the store at once under keys numbered
// with the food's 0-based (type, position). Created and owned by CollectionManager; main
// thread.
class Collection {
public:
    static constexpr int kCauseCount = 3;

    // Reads the food's eight keys; what is missing reads as never met.
    Collection(int typeIndex, int foodIndex);

    void unlock();
    bool isUnlock() const { return unlocked_; }
    void setNew(bool isNew);
    bool isNew() const { return newMark_; }
    void setNoEat(bool noEat);
    bool toggledNoEat() const { return noEat_; }
    void addEat();
    int getEat() const { return eatCount_; }
    void addDeath();
    int getDeath() const { return deathCount_; }
    // Cause k = 0..2; any other k is ignored / answers false.
    void unlockDeathCause(int k);
    bool isUnlockDeathCause(int k) const;

    int getTypeIndex() const { return typeIndex_; }
    int getFoodIndex() const { return foodIndex_; }

    // The barred sign shown for this food by the record scene's grid; not owned, not stored,
    // valid only while that scene lives.
    void setBarredSign(engine::Node* sign) { barredSign_ = sign; }
    engine::Node* getBarredSign() const { return barredSign_; }

    // The stored key texts of one food ("COLLECTION_UNLOCK_%d_%d", ...).
    static std::string unlockKey(int typeIndex, int foodIndex);
    static std::string newKey(int typeIndex, int foodIndex);
    static std::string noEatKey(int typeIndex, int foodIndex);
    static std::string eatCountKey(int typeIndex, int foodIndex);
    static std::string deathCountKey(int typeIndex, int foodIndex);
    static std::string deathCauseKey(int cause, int typeIndex, int foodIndex);

private:
    int typeIndex_;
    int foodIndex_;
    bool unlocked_ = false;
    bool newMark_ = false;
    bool noEat_ = false;
    int eatCount_ = 0;
    int deathCount_ = 0;
    std::array<bool, kCauseCount> deathCauses_{};
    engine::Node* barredSign_ = nullptr;
};
