/*
 * Fills a life in its text form or its reference form; the fields a constructor does not take keep
 * their defaults from the class, which is how the text form gets foodType 0.
 */
#include "game/records/Record.h"

#include <utility>

Record::Record(std::string reason, std::string description, std::string date, int days,
               int deathIndex)
    : reason(std::move(reason)),
      description(std::move(description)),
      date(std::move(date)),
      days(days),
      deathIndex(deathIndex) {}

Record::Record(int foodType, int foodId, int causeIndex, std::string date, int days, int deathIndex)
    : foodType(foodType),
      foodId(foodId),
      causeIndex(causeIndex),
      date(std::move(date)),
      days(days),
      deathIndex(deathIndex) {}
