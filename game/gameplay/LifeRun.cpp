/*
 * Keeps the rules of one life apart from the screen: the day, the food on offer, two alternatives
 * to it and the points earned. start() sets up day one, eat() or skip() settles a day through the
 * player and reports a DayOutcome, and nextDay() draws again. After a fatal outcome die() pays the
 * points and writes the record, and grantRevive() with revive() lets the same life continue.
 * continuedLife_ carries that fact to the next death.
 */
#include "game/gameplay/LifeRun.h"

#include <algorithm>
#include <cstdio>

#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"

namespace {

// The collection entry of a food, or null without a collection (or for a food outside it).
Collection* entryOf(CollectionManager* collection, const FoodInfo* food) {
    if (collection == nullptr || food == nullptr) {
        return nullptr;
    }
    // Types and ids count from 1 while the collection is addressed from 0, so type 1 with id 1 is
    // entry (0, 0).
    return collection->findCollection(food->type - 1, food->id - 1);
}

}  // namespace

// Foods, records and collection may be null and are checked where they are used; the player is
// used unchecked and must exist. Nothing is drawn until start().
LifeRun::LifeRun(FoodManager* foods, Player* player, RecordManager* records,
                 CollectionManager* collection)
    : foods_(foods), player_(player), records_(records), collection_(collection) {}

// The draws keep the order a player's run has always made them in (the offer, then the two
// candidates), so one seed gives the same life in the game and in the simulator.
void LifeRun::start() {
    day_ = 1;
    continuedLife_ = false;
    over_ = false;
    runTuruPoints_ = 0;
    shownEarnedPoints_ = 0;
    offer_ = draw();
    // Seeded from the collection, so recordEating only has to add foods eaten for the first time.
    distinctEatenCount_ = collection_ != nullptr ? collection_->getFoodAteCount() : 0;
    drawCandidates();
    player_->reset();
}

FoodInfo* LifeRun::draw() const {
    // The catalogue's draw stands in the nothing-to-eat entry when no regular food can be
    // offered; it answers null only for a catalogue without that entry.
    return foods_ != nullptr ? foods_->getRandomFood(day_, -1) : nullptr;
}

FoodInfo* LifeRun::getCandidate(int which) const {
    return which == 1 ? candidates_[0] : candidates_[1];
}

bool LifeRun::isNothingToEat() const {
    return offer_ == nullptr || offer_->isNothingToEat();
}

bool LifeRun::skippingWouldKill(int stamina, int stomach) {
    // The bounds are inclusive: a stamina that the cost would bring exactly to 0 counts as death.
    return stomach == 0 ? stamina <= Player::kEmptyStomachSkipStaminaCost
                        : stamina <= Player::kSkipCost;
}

bool LifeRun::skippingWouldKill() const {
    return skippingWouldKill(player_->stamina, player_->stomach);
}

void LifeRun::nextDay() {
    // The day advances before the draws because the catalogue is asked for a food of that day.
    ++day_;
    offer_ = draw();
    drawCandidates();
}

void LifeRun::drawCandidates() {
    // A candidate drawn from the same record as today's offer rolls that record's death chance
    // again; today's chance is the one on screen, so it is put back.
    const int offerRisk = offer_ != nullptr ? offer_->currentRisk : 0;
    for (int i = 0; i < 2; ++i) {
        candidates_[i] = draw();
        // Each chance is saved right after its draw, since the second draw may hit the same record
        // and roll it again. If the offer shows 30 and a candidate from its record rolls 45, the
        // slot keeps 45 and the offer returns to 30.
        candidateRisks_[i] = candidates_[i] != nullptr ? candidates_[i]->currentRisk : 0;
    }
    if (offer_ != nullptr) {
        offer_->currentRisk = offerRisk;
    }
}

// --- The day's choice -------------------------------------------------------------------------

LifeRun::DayOutcome LifeRun::eat() {
    if (isNothingToEat()) {
        return passEmptyDay();
    }
    DayOutcome outcome;
    outcome.ate = true;
    // Read before eatFood changes the stomach.
    outcome.stomachWasEmpty = player_->stomach == 0;
    outcome.stomachChange = offer_->stomach;
    outcome.staminaChange = offer_->stamina;
    outcome.survived = player_->eatFood(offer_);
    recordEating();
    if (outcome.survived) {
        // A fatal meal earns nothing; points of earlier meals wait here until die() pays them.
        runTuruPoints_ += offer_->turuPowerPoint;
    } else {
        over_ = true;
    }
    return outcome;
}

LifeRun::DayOutcome LifeRun::skip() {
    if (isNothingToEat()) {
        return passEmptyDay();
    }
    DayOutcome outcome;
    outcome.stomachWasEmpty = player_->stomach == 0;
    outcome.stomachChange = -Player::kSkipCost;
    outcome.staminaChange =
        -(outcome.stomachWasEmpty ? Player::kEmptyStomachSkipStaminaCost : Player::kSkipCost);
    outcome.survived = player_->notEatFood();
    over_ = !outcome.survived;
    return outcome;
}

LifeRun::DayOutcome LifeRun::passEmptyDay() {
    // eat() and skip() both end up here on a day without food, and the scene also calls it
    // directly.
    DayOutcome outcome;
    outcome.stomachWasEmpty = player_->stomach == 0;
    outcome.survived = player_->noFood();
    over_ = !outcome.survived;
    return outcome;
}

// Whatever the outcome of a meal, the food is unlocked and its eating counted.
void LifeRun::recordEating() {
    Collection* entry = entryOf(collection_, offer_);
    if (entry == nullptr) {
        return;
    }
    DataManager::Transaction meal;
    if (!entry->isUnlock()) {
        entry->unlock();
        entry->setNew(true);
    }
    entry->addEat();
    // Tested after addEat, so 1 means the first time this food was ever eaten.
    if (entry->getEat() == 1) {
        ++distinctEatenCount_;
    }
}

// --- Turu power -------------------------------------------------------------------------------

bool LifeRun::canUseTuruPower() const {
    return player_->getAnotherFoodCount() >= Player::kTuruPowerCost;
}

bool LifeRun::spendTuruPower() {
    return player_->useAnotherFoodCount();
}

int LifeRun::drawReduction() {
    // The remainder is taken first, giving whole steps from one up to kReductionSteps. With 5
    // steps of 10, a draw of 7 gives 2 * 10 + 10 = 30.
    return GameRandom::next() % kReductionSteps * kReductionStep + kReductionStep;
}

void LifeRun::lowerRisk(int reduction) {
    if (offer_ != nullptr) {
        offer_->currentRisk = std::max(offer_->currentRisk - reduction, 0);
    }
}

void LifeRun::takeCandidate(int which) {
    const int slot = which == 1 ? 0 : 1;
    if (candidates_[slot] == nullptr) {
        return;
    }
    offer_ = candidates_[slot];
    // Puts back the chance rolled for this slot, as the shared record may hold another one by now.
    offer_->currentRisk = candidateRisks_[slot];
}

// --- Death ------------------------------------------------------------------------------------

LifeRun::Death LifeRun::die(const std::string& dateText) {
    Death death;
    over_ = true;
    // The run's points go to the balance at every death of the run.
    death.pointsPaid = runTuruPoints_;
    // The run's points are not cleared by a revive: 12 points at the first death and 5 more
    // afterwards pay 12, then 17.
    changeBalance(runTuruPoints_);
    shownEarnedPoints_ = runTuruPoints_;

    // Covers a missing offer too, which is why the branches below may read offer_ whenever
    // byHunger is false.
    death.byHunger = player_->diedOfHunger || isNothingToEat();
    if (!death.byHunger) {
        death.cause = offer_->getRandomCauseOfDeathString();
        death.deathImage = offer_->currentDeathImage;
    }

    if (records_ != nullptr) {
        const int type = death.byHunger ? -1 : offer_->type;
        const int id = death.byHunger ? -1 : offer_->id;
        const int cause = death.byHunger ? -1 : offer_->deadCauseIndex;
        // A revived life rewrites its earlier record, so one life leaves one entry. Hunger is
        // stored as -1 in all three food fields.
        if (continuedLife_) {
            records_->updateLastRecord(type, id, cause, dateText, day_, death.deathImage);
        } else {
            records_->addRecord(type, id, cause, dateText, day_, death.deathImage);
        }
    }
    if (!death.byHunger) {
        recordDeath();
    }
    return death;
}

void LifeRun::recordDeath() {
    Collection* entry = entryOf(collection_, offer_);
    if (entry == nullptr) {
        return;
    }
    const int cause = offer_->deadCauseIndex;
    if (!entry->isUnlockDeathCause(cause)) {
        entry->unlockDeathCause(cause);
        // Marked as new only for a cause not seen before, while the death itself is counted each
        // time.
        entry->setNew(true);
    }
    entry->addDeath();
}

std::string LifeRun::deathPictureName(int deathImage) {
    char name[32];
    // Image 0 falls back to the first picture, giving "death_01.png"; 7 gives "death_07.png".
    std::snprintf(name, sizeof name, "death_%02d.png", deathImage == 0 ? 1 : deathImage);
    return name;
}

// --- The revive -------------------------------------------------------------------------------

bool LifeRun::reviveRested(int lastReviveTime, int64_t now) {
    // A last time of 0 stands for no revive so far and passes at once.
    return lastReviveTime == 0 || now - lastReviveTime >= kReviveCooldownSeconds;
}

bool LifeRun::canRevive(bool rested) const {
    return rested && player_->canReborn() && day_ > kReviveAfterDay;
}

void LifeRun::grantRevive() {
    continuedLife_ = true;
    over_ = false;
}

void LifeRun::revive() {
    player_->rebornAndLittleAlive();
}

// --- Points -----------------------------------------------------------------------------------

int LifeRun::pointsBonusExtra(int runTuruPoints) {
    // The cast drops the fraction: 5 points become 7, an extra of 2, and a single point earns no
    // extra.
    const int boosted = static_cast<int>(runTuruPoints * 1.5);
    return boosted - runTuruPoints;
}

int LifeRun::grantPointsBonus() {
    // Based on the run's points rather than the shown total, so a share reward is never
    // multiplied, whichever comes first.
    const int extra = pointsBonusExtra(runTuruPoints_);
    shownEarnedPoints_ += extra;
    changeBalance(extra);
    return extra;
}

void LifeRun::grantShareReward() {
    changeBalance(kShareReward);
    shownEarnedPoints_ += kShareReward;
}

void LifeRun::changeBalance(int delta) {
    // Changes the player's balance in memory; the scene saves it through saveBalance.
    player_->addAnotherFoodCount(delta);
}

int LifeRun::getBalance() const {
    return player_->getAnotherFoodCount();
}
