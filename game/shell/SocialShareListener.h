#pragma once

// Receives the outcome of a share started by the scene on screen; registered on Game while
// the share is open, never owned. Called on the main thread.
class SocialShareListener {
public:
    virtual ~SocialShareListener() = default;
    virtual void onSocialShareSuccess() = 0;
    virtual void onSocialShareFailed() = 0;
};
