#pragma once

#include "game/shell/StoreReviewSdk.h"

// The desktop's store-review SDK: there is no store to ask for a rating, so it opens nothing
// and reports nothing.
class DesktopStoreReviewSdk : public StoreReviewSdk {
public:
    void init() override {}
};
