#pragma once

#include <cstdint>
#include <string>

class CollectionManager;
class FoodInfo;
class FoodManager;
class Player;
class RecordManager;

// The rules of one life, day by day: the offer of the day and the two other foods the Turu
// power can swap it for, eating, skipping and the days with nothing to eat, the Turu power
// helps, death with its cause, record and collection updates, the revive, and the Turu power
// points the run earns. It has no node, no sound and no timer: the game scene and the balance
// simulator give it the player's choices and show (or count) what it answers. It uses the
// context's catalogue and player; the record and collection stores are optional (the
// simulator plays without them). Created for each run; main thread.
class LifeRun {
public:
    // --- Rule numbers -------------------------------------------------------------------------
    static constexpr int kReviveAfterDay = 10;           // a revive needs a death after this day
    static constexpr int kReviveCooldownSeconds = 1800;  // and half an hour since the last one
    static constexpr int kShareReward = 10;
    static constexpr int kReductionSteps = 8;  // the same-food help: 10, 20, ... 80 points
    static constexpr int kReductionStep = 10;

    LifeRun(FoodManager* foods, Player* player, RecordManager* records = nullptr,
            CollectionManager* collection = nullptr);

    // A new life: day 1, the day's offer and its two candidates drawn, the player reset.
    void start();

    // --- The day ------------------------------------------------------------------------------
    int getDay() const { return day_; }
    // Today's offer; null only when the catalogue has no food at all, not even the
    // nothing-to-eat entry.
    FoodInfo* getOffer() const { return offer_; }
    // The two other foods of the other-food help: candidate 1 for 1, candidate 2 otherwise.
    FoodInfo* getCandidate(int which) const;
    // Today there is nothing to eat (the nothing-to-eat entry, or no food at all).
    bool isNothingToEat() const;
    // Skipping today's meal would kill: stamina 40 or less with food in the stomach, 80 or
    // less with an empty one.
    bool skippingWouldKill() const;
    static bool skippingWouldKill(int stamina, int stomach);
    // The next day and its draws.
    void nextDay();

    // What a day's choice did to the character.
    struct DayOutcome {
        bool survived = true;
        bool ate = false;
        bool stomachWasEmpty = false;  // the stomach was 0 when the choice was made
        int stomachChange = 0;         // as the result shows it ("-40", "+12")
        int staminaChange = 0;
    };
    // Eats today's offer: the survival roll, the points of a survived meal and the
    // collection's eat count. A day with nothing to eat passes as such instead.
    DayOutcome eat();
    // Skips today's meal (a day with nothing to eat passes as such instead).
    DayOutcome skip();
    // A day with nothing to eat: the gauges stay, a character already starved dies.
    DayOutcome passEmptyDay();

    // --- Turu power ---------------------------------------------------------------------------
    // A help costs Player::kTuruPowerCost.
    bool canUseTuruPower() const;
    // Spends the cost of one help; false (nothing spent) when the balance is short.
    bool spendTuruPower();
    // A random reduction of the death chance for the same-food help.
    static int drawReduction();
    // Lowers today's death chance by `reduction`, not below 0.
    void lowerRisk(int reduction);
    // Candidate 1 or 2 becomes today's offer at the death chance it was drawn with (the
    // caller then draws the candidates anew).
    void takeCandidate(int which);
    // Both candidates drawn anew for today. Today's death chance is kept as it was, even when
    // a candidate is today's food.
    void drawCandidates();

    // --- Death --------------------------------------------------------------------------------
    struct Death {
        bool byHunger = false;
        std::string cause;   // the food's cause of death; empty for hunger
        int deathImage = 0;  // the food's death picture (0 for hunger or none)
        int pointsPaid = 0;  // the run's points added to the balance
    };
    // After a choice that killed: the run's points go to the balance, a cause is drawn, the
    // life is recorded (the last record updated when this life was revived) and the
    // collection counts the death by eating.
    Death die(const std::string& dateText);
    // "death_01.png" for hunger or a food without its picture, else "death_%02d.png".
    static std::string deathPictureName(int deathImage);
    bool isOver() const { return over_; }

    // --- The revive ---------------------------------------------------------------------------
    // The last revive (seconds since 1970, 0 for none) is long enough ago at `now`.
    static bool reviveRested(int lastReviveTime, int64_t now);
    // The revive may be offered: rested, died by eating and not yet revived, after day 10.
    bool canRevive(bool rested) const;
    // The revive is granted: the life goes on and its next death updates its record.
    void grantRevive();
    // The character lives again, with little stamina and an empty stomach.
    void revive();
    bool isContinuedLife() const { return continuedLife_; }

    // --- Points -------------------------------------------------------------------------------
    // Points earned by this run's meals.
    int getRunTuruPoints() const { return runTuruPoints_; }
    // Points shown as earned on the death screen (the run's, plus rewards).
    int getShownEarnedPoints() const { return shownEarnedPoints_; }
    // The points bonus: half the run's points again, truncated; answers what it added.
    static int pointsBonusExtra(int runTuruPoints);
    int grantPointsBonus();
    // The share reward.
    void grantShareReward();
    // Adds to (or takes from) the balance.
    void changeBalance(int delta);
    int getBalance() const;

    // --- Collection ---------------------------------------------------------------------------
    // Catalogue foods eaten at least once, ever.
    int getDistinctEatenCount() const { return distinctEatenCount_; }

    FoodManager* getFoodManager() const { return foods_; }
    Player* getPlayer() const { return player_; }

private:
    FoodInfo* draw() const;
    void recordEating();
    void recordDeath();

    FoodManager* foods_;
    Player* player_;
    RecordManager* records_;
    CollectionManager* collection_;

    int day_ = 1;
    FoodInfo* offer_ = nullptr;
    FoodInfo* candidates_[2] = {nullptr, nullptr};
    int candidateRisks_[2] = {0, 0};
    int distinctEatenCount_ = 0;
    int runTuruPoints_ = 0;
    int shownEarnedPoints_ = 0;
    bool continuedLife_ = false;
    bool over_ = false;
};
