#pragma once

// Receives the player's answer to the consent dialog (the consent scene registers itself on
// Game). Never owned; called on the main thread.
class UserConsentListener {
public:
    virtual ~UserConsentListener() = default;
    virtual void onUserConsentResult(bool granted) = 0;
};
