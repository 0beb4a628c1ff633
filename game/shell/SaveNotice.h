#pragma once

// Tells the player when progress cannot be saved (a full disk, a failing drive) and keeps
// trying: while the store holds saves it could not write, a notice shows over every scene
// and the saves are retried every few seconds; the notice goes with the first save that
// works. The game plays on meanwhile with everything it wrote. Installed by the application
// delegate on the director's scheduler (again after a reset); main thread.
class SaveNotice {
public:
    static constexpr float kRetrySeconds = 2.0f;
    static constexpr const char* kNodeName = "saveNotice";
    static constexpr const char* kTextKey = "TEXT_SAVE_FAILED";

    // Checks every frame from now on.
    static void install();
    static void uninstall();
    // One frame's check: a retry when one is due, the notice shown or hidden to match.
    static void update(float dt);
    // The notice is on screen.
    static bool isShowing();
};
