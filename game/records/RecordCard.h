#pragma once

#include <memory>
#include <string>

namespace engine {
class Sprite;
}
class FoodManager;
class Record;
struct RecordSceneContext;

// One life as the records and ranking tabs show it: its death picture with the days, the name
// of what killed the character and the cause written on it. The texts are resolved against the
// active catalogue when the card is built, so a language change shows at once.
class RecordCard {
public:
    // What a record's card says.
    struct Texts {
        std::string name;
        std::string cause;
    };
    static Texts textsOf(const Record& record, FoodManager* catalogue);
    // The cause's font size: 22, smaller for texts of more than 54 bytes (never shrunk further:
    // a cause too long for one line takes two).
    static int causeFontSize(const std::string& cause);
    // "rec_death_07.png"; -1 (a hunger death) has the picture 0.
    static std::string pictureOf(int deathIndex);

    // The card of a record (named "recordCard"), its labels "daysLabel", "nameLabel" and
    // "causeLabel".
    static std::unique_ptr<engine::Sprite> create(const Record& record,
                                                  const RecordSceneContext& context);
};
