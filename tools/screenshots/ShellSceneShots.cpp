/*
 * Builds the list of shell states, each a file name with a function that drives the session to
 * that state and tells whether it got there. Building the list runs none of them; they work later,
 * on the session handed to them. The first four form a chain, each taking up the screen the one
 * before it left, so they need this order and a fresh session. The last two go through home()
 * first and set up their own starting point.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/foundation/LocaleManager.h"
#include "game/shell/HomeScene.h"
#include "game/shell/MoreAppScene.h"
#include "game/shell/SplashScene.h"
#include "game/shell/StartScene.h"
#include "tools/screenshots/ShotSession.h"

// The scenes around play: the launch of a first start (splash, consent question, language
// choice, played in that order from the session's start), the home scene, the language choice
// again from its globe, and the more-apps page.
namespace {

// A scene's fade and a little more.
constexpr double kFadeSeconds = 0.5;

// The search starts at the children of the running scene and skips hidden branches, so the name
// has to belong to a visible node inside the scene, not to the scene itself.
bool onScreen(ShotSession& s, const char* layer) {
    return s.find(layer) != nullptr;
}

bool home(ShotSession& s) {
    s.run(HomeScene::scene());
    s.wait(kFadeSeconds);
    return onScreen(s, "HomeScene");
}

std::vector<ShotState> states() {
    std::vector<ShotState> list;
    // No frame is run here: start() leaves the splash scene running, so its type is all there is
    // to test.
    list.push_back({"shell_01_splash",
                    [](ShotSession&) {
                        return dynamic_cast<SplashScene*>(
                                   engine::Director::getInstance().getRunningScene()) != nullptr;
                    },
                    {},
                    true});
    list.push_back({"shell_02_consent",
                    [](ShotSession& s) {
                        // The texts are filled in by the dialog hook while frames run, so some
                        // game time has to pass before they are looked at.
                        s.wait(0.2);
                        return !s.dialog().empty();
                    },
                    {},
                    true});
    list.push_back({"shell_03_language_first_start",
                    [](ShotSession& s) {
                        if (!s.answerConsent(true)) {
                            return false;
                        }
                        s.wait(SplashScene::kStartGameDelay + SplashScene::kLeaveDelay +
                               kFadeSeconds);
                        return onScreen(s, "StartScene");
                    },
                    {},
                    true});
    list.push_back({"shell_04_home_first_start",
                    [](ShotSession& s) {
                        // The device's own language is the player's choice.
                        const int code = LocaleManager::getDeviceLanguage();
                        // The button's name ends in the language code: code 3 gives
                        // "changeLanguage3". Without such a visible button the tap fails, and the
                        // state with it.
                        if (!s.tap("changeLanguage" + std::to_string(code))) {
                            return false;
                        }
                        s.wait(StartScene::kLeaveDelay + kFadeSeconds);
                        return onScreen(s, "HomeScene");
                    },
                    {},
                    true});
    list.push_back({"shell_05_language_from_globe", [](ShotSession& s) {
                        if (!home(s) || !s.tap("language")) {
                            return false;
                        }
                        s.wait(kFadeSeconds);
                        return onScreen(s, "StartScene");
                    }});
    list.push_back({"shell_06_more_apps",
                    [](ShotSession& s) {
                        if (!home(s)) {
                            return false;
                        }
                        if (s.find("moreApps") != nullptr) {
                            // The result of the tap is not needed: whichever branch opens the
                            // page, the check after the wait decides.
                            s.tap("moreApps");
                        } else {
                            engine::Director::getInstance().pushScene(MoreAppScene::scene());
                        }
                        s.wait(HomeScene::kMoreAppsSlideSeconds + kFadeSeconds);
                        return onScreen(s, "MoreAppScene");
                    },
                    [] {
                        // The page was pushed over the home scene: back to it.
                        engine::Director& director = engine::Director::getInstance();
                        // Popping suits both ways in, as the home scene still lies beneath the
                        // page. The frame after it follows the scene change just as in
                        // ShotSession::run().
                        director.popScene();
                        director.mainLoop(engine::Director::kDefaultDt);
                    }});
    return list;
}

}  // namespace

std::vector<ShotState> shellSceneShots() {
    return states();
}
