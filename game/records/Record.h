#pragma once

#include <string>

// One finished life: how many days it lasted, what killed it, when, and its death picture.
// The current form refers to the killing food (type, id, cause index) so that the record
// scene can name it in any language; the older text form carries the food's name and the
// cause as text. A plain value owned by RecordManager.
class Record {
public:
    // Text form: no food reference (type 0, id 0, cause index -1).
    Record(std::string reason, std::string description, std::string date, int days, int deathIndex);
    // Reference form: reason and description stay empty. A death by hunger is (-1, -1, -1).
    Record(int foodType, int foodId, int causeIndex, std::string date, int days, int deathIndex);

    bool isTextForm() const { return foodType == 0; }
    bool isHunger() const { return foodType == -1; }

    int foodType = 0;
    int foodId = 0;
    int causeIndex = -1;
    std::string reason;
    std::string description;
    std::string date;
    int days = 0;
    int deathIndex = 0;
};
