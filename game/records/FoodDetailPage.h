#pragma once

#include <functional>
#include <memory>

#include "game/records/FoodBarring.h"

namespace engine {
class Label;
class Node;
class Sprite;
}  // namespace engine
class Collection;
class FoodInfo;
struct RecordSceneContext;

// The detail page of one food on the collection tab: its picture, name, how often it was eaten
// and how often it killed, and its three causes of death, each shown once seen ("????????"
// until then); harmless foods say so instead. The page is built once, hidden, and refilled for
// every food opened; barring and releasing live in its FoodBarring. Owned by the collection
// tab, its nodes by the tree. Main thread.
class FoodDetailPage {
public:
    // A cause not seen yet, where the string table has no word of its own for it.
    static constexpr const char* kUnknownCause = "????????";

    FoodDetailPage(const RecordSceneContext& context, std::function<void()> onClose,
                   std::function<void()> refreshBalance);

    // Fills the page for a food and its collection entry (the page is not shown by this).
    void fill(FoodInfo& food, Collection* entry);

    engine::Node* layer() const { return layer_; }
    FoodBarring& barring() { return *barring_; }

private:
    engine::Node* layer_ = nullptr;
    engine::Sprite* picture_ = nullptr;
    engine::Label* name_ = nullptr;
    engine::Label* eaten_ = nullptr;
    engine::Label* killed_ = nullptr;
    engine::Label* headings_[3] = {nullptr, nullptr, nullptr};
    engine::Label* causes_[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<FoodBarring> barring_;
};
