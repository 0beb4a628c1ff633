/*
 * Walks the game's shell through its opening scenes: consent, splash, language choice, home and
 * the more-apps page. A typical test prepares the platform bridge or the stored keys, launches,
 * taps buttons by node name and steps the director's clock, then compares the scene name, the
 * stored values and the calls the bridge recorded. Time moves on through step(), so waits are
 * bracketed by a step that stops just short and one that goes just past. Stored keys survive a
 * relaunch within a test, which several tests use on purpose and others undo between passes.
 * Settings must therefore be made before the launch that is to read them.
 */
#include <string>
#include <vector>

#include "engine/platform/Device.h"
#include "engine/platform/OpenUrl.h"
#include "engine/render/Label.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/WebView.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/SmartButton.h"
#include "game/gameplay/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/ConsentScene.h"
#include "game/shell/HomeScene.h"
#include "game/shell/MoreAppScene.h"
#include "game/shell/StartScene.h"
#include "tests/game/shell/LaunchFixture.h"
#include "tests/support/SoundsStarted.h"

namespace {

// The stored keys are spelled out here instead of being taken from the game code, so renaming a
// key there makes these tests fail. A renamed key would orphan the values already saved on a
// device.
constexpr const char* kFirstStartKey = "FIRST_START_GAME_KEY";
constexpr const char* kFromJumpButtonKey = "FROM_JUMP_BUTTON_KEY";

using LaunchTest = LaunchFixture;

// The frames every layout is checked on: phones, tall and notched phones and a tablet.
struct FrameCase {
    // More than a label for the trace: the language choice test compares it with "tall" and
    // "notched" to decide whether a card is expected, so renaming a row changes what is checked.
    const char* name;
    float width, height;
    bool tablet;
    // Rows that leave the insets out get zero. Tests that use insets set them again for each
    // frame, so those of one row do not leak into the next.
    float insetTop = 0, insetBottom = 0;
};

const FrameCase kFrames[] = {
    {"phone", 640, 960, false},
    {"tall", 1080, 2340, false},
    {"tablet", 1536, 2048, true},
    {"notched", 1125, 2436, false, 132, 102},
};

// --- Consent ------------------------------------------------------------------------------------

struct ConsentCase {
    const char* country;
    bool chinaRelease;
    // The expected outcome, which decides three things at once: the scene after the launch,
    // whether the dialog is called for, and the consent value left in the store.
    bool asks;
};

// The rows cover both conditions: DE, US and NO ask, JP does not, and an empty country counts as
// outside the regions. FR goes unasked in the China release, and "de" shows that the country code
// is matched in upper case.
TEST_F(LaunchTest, TheDialogIsShownOnlyInPrivacyRegionsOutsideTheChinaRelease) {
    const ConsentCase cases[] = {
        {"DE", false, true}, {"US", false, true}, {"NO", false, true},  {"JP", false, false},
        {"", false, false},  {"FR", true, false}, {"de", false, false},
    };
    for (const ConsentCase& c : cases) {
        SCOPED_TRACE(std::string("country '") + c.country + "'" + (c.chinaRelease ? " china" : ""));
        // An answer left by an earlier row would settle the question before the country was looked
        // at. JP stores a granted consent, for example, and the rows after it would then pass
        // without testing anything.
        engine::UserStore::shared().deleteValueForKey(ConsentManager::kConsentKey);
        bridge->countryCode = c.country;
        bridge->chinaRelease = c.chinaRelease;
        // Without this the dialog call recorded for DE would still be found when JP is checked.
        bridge->clearCalls();
        launch();
        EXPECT_EQ(sceneName(), c.asks ? "consent" : "splash");
        EXPECT_EQ(bridge->called("showUserConsentDialog("), c.asks);
        // Where no dialog is due the consent is stored as granted during the launch itself. Where
        // one is due the value stays at never asked until an answer comes.
        EXPECT_EQ(storedConsent(), c.asks ? ConsentManager::kNeverAsked : ConsentManager::kGranted);
    }
}

TEST_F(LaunchTest, FirstLaunchInGermanyAsksThenTheStartSceneFollowsTwoSecondsLater) {
    bridge->countryCode = "DE";
    launch();
    ASSERT_EQ(sceneName(), "consent");
    EXPECT_TRUE(bridge->called("initUserConsent()"));
    // The dialog speaks the device language (Japanese here), texts joined by line breaks.
    const std::string dialog =
        "showUserConsentDialog(" + LocalizedString("TEXT_NOTICE") + "|" +
        LocalizedString("TEXT_CONSENT_WHY") + "\n" + LocalizedString("TEXT_CONSENT_ASK") + "\n" +
        LocalizedString("TEXT_CONSENT_DESC") + "|" + LocalizedString("TEXT_CONSENT_YES") + "|" +
        LocalizedString("TEXT_CONSENT_NO") + ")";
    // The count is of the complete call with all its arguments, so a wrong text, separator or
    // order gives 0 and a dialog shown twice gives 2.
    EXPECT_EQ(countCalls(dialog), 1);
    // No consent value may be passed on while the question is still open.
    EXPECT_FALSE(bridge->called("setUserConsent("));

    // "1" is the answer for agreeing and "0" for refusing. The scene changes on the next frame,
    // hence the single step before the name is read.
    answerConsent("1");
    step(engine::Director::kDefaultDt);
    EXPECT_EQ(sceneName(), "splash");
    EXPECT_EQ(storedConsent(), ConsentManager::kGranted);
    EXPECT_EQ(countCalls("setUserConsent(true)"), 2);  // by the consent scene, then the splash
    // The splash holds for two seconds. At 1.9 it must still be there, and 0.2 more makes 2.1,
    // just past the limit, with the fade time added so that the start scene has fully taken over.
    step(1.9);
    EXPECT_EQ(sceneName(), "splash");
    step(0.2 + engine::Director::kFadeSeconds);
    EXPECT_EQ(sceneName(), "start");
}

TEST_F(LaunchTest, TheConsentQuestionSpeaksTheDevicesLanguageWhateverTheGamesIs) {
    struct Case {
        const char* device;
        int gameLanguage;
        std::string title, why, yes;
    };
    // In each row the game's saved language differs from the device's, so a dialog in the wrong
    // one is noticed. The two Chinese rows have the same title and the same button text, so it is
    // the explanation that tells traditional from simplified characters.
    const Case cases[] = {
        {"en-US", LocaleManager::kJapanese, "Notice", "To make the game better", "I agree"},
        {"ja-JP", LocaleManager::kEnglish, "お知らせ", "ゲームをより良くするため", "同意する"},
        {"zh-TW", LocaleManager::kJapanese, "通知", "為了讓遊戲變得更好", "同意"},
        {"zh-CN", LocaleManager::kJapanese, "通知", "为了让游戏变得更好", "同意"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        engine::Device::setDeviceLanguage(c.device);
        engine::UserStore::shared().deleteValueForKey(ConsentManager::kConsentKey);
        // Saved before the launch, so that the game comes up with this language already chosen and
        // could wrongly use it for the dialog.
        data()->saveData("KEY_LANGUAGE", c.gameLanguage, true);
        bridge->countryCode = "DE";
        bridge->clearCalls();
        launch();
        ASSERT_EQ(sceneName(), "consent");
        std::string dialog;
        // Other calls are recorded around the dialog, so the list is searched for the one that
        // begins with its name. Searching backwards from position 0 can match at the very start
        // and nowhere else.
        for (const std::string& call : bridge->calls()) {
            if (call.rfind("showUserConsentDialog(", 0) == 0)
                dialog = call;
        }
        // The explanation is given by its opening words, so no separator follows it here. The
        // button text is complete, and the bars around it in the next check make sure that the
        // whole field matches.
        EXPECT_EQ(dialog.rfind("showUserConsentDialog(" + c.title + "|" + c.why, 0), 0u) << dialog;
        EXPECT_NE(dialog.find("|" + c.yes + "|"), std::string::npos) << dialog;
    }
    // The device language is set through a static call and would otherwise carry over into the
    // tests that run after this one.
    engine::Device::resetFromEnvironment();
}

TEST_F(LaunchTest, WithoutASceneNamedTheLaunchStartsAtTheSplashScene) {
    // An empty name and an unknown one both fall back to the splash, while the registered names
    // below come back unchanged.
    EXPECT_EQ(AppDelegate::firstSceneName(""), "splash");
    EXPECT_EQ(AppDelegate::firstSceneName("no-such-scene"), "splash");
    for (const char* name : {"splash", "consent", "start", "home", "moreApps", "game"})
        EXPECT_EQ(AppDelegate::firstSceneName(name), name);
}

TEST_F(LaunchTest, AConsentSceneStartedOnItsOwnGoesOnToTheSplashScene) {
    bridge->countryCode = "DE";
    // This test does without launch(), so the game instance has to be set up by hand before a
    // scene is created.
    game()->initInstance();
    // The consent scene is the one scene the director has here, with no splash waiting behind it
    // to return to.
    engine::Director::getInstance().runWithScene(ConsentScene::create());
    step(engine::Director::kDefaultDt);
    answerConsent("1");
    step(engine::Director::kDefaultDt);
    EXPECT_EQ(sceneName(), "splash");
    // Leaving the sole scene must bring in the splash and not end the director.
    EXPECT_FALSE(engine::Director::getInstance().isEnding());
}

TEST_F(LaunchTest, AnUnansweredDialogKeepsTheConsentScene) {
    bridge->countryCode = "DE";
    launch();
    // Half a minute is far beyond the two seconds of the splash, so a timer that closed the dialog
    // or took silence for an answer would show up.
    step(30);
    EXPECT_EQ(sceneName(), "consent");
    EXPECT_EQ(storedConsent(), ConsentManager::kNeverAsked);
}

TEST_F(LaunchTest, FirstLaunchInJapanStoresTheConsentSilently) {
    bridge->countryCode = "JP";
    launch();
    EXPECT_EQ(storedConsent(), ConsentManager::kGranted);
    // One call, against two in Germany: no consent scene runs here, so the splash alone passes the
    // value on.
    EXPECT_EQ(countCalls("setUserConsent(true)"), 1);
    EXPECT_FALSE(bridge->called("showUserConsentDialog("));
    // Two seconds of splash, the fade, and 0.05 as a margin so that rounding in the frame steps
    // does not leave the test just before the change. The same sum is used wherever a test waits
    // for the scene after the splash.
    step(2.0 + engine::Director::kFadeSeconds + 0.05);
    EXPECT_EQ(sceneName(), "start");
}

TEST_F(LaunchTest, ARefusedConsentIsNeverAskedAgainAndPassedOnEveryLaunch) {
    bridge->countryCode = "DE";
    launch();
    answerConsent("0");
    step(engine::Director::kDefaultDt);
    EXPECT_EQ(storedConsent(), ConsentManager::kRefused);
    // Two relaunches show that reading the stored refusal does not use it up: the second must
    // behave like the first.
    for (int relaunch = 0; relaunch < 2; ++relaunch) {
        // The counts below are per launch, so the calls of the previous one have to go first.
        bridge->clearCalls();
        launch();
        EXPECT_EQ(sceneName(), "splash");
        EXPECT_FALSE(bridge->called("showUserConsentDialog("));
        EXPECT_EQ(countCalls("setUserConsent(false)"), 1);
        EXPECT_FALSE(bridge->called("setUserConsent(true)"));
    }
}

// --- Language choice ----------------------------------------------------------------------------

TEST_F(LaunchTest, ChoosingALanguageEndsTheFirstStartAndASecondLaunchGoesStraightHome) {
    launch();
    step(2.0 + engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "start");
    // The number at the end of the button's name is the language code, and code 2 belongs to the
    // directory "sh/".
    ASSERT_TRUE(tap("changeLanguage2"));
    EXPECT_EQ(game()->languageDirectory, "sh/");
    // Both flags are already cleared when the tap returns, before the scene changes, so quitting
    // during the wait that follows does not bring the first start back.
    EXPECT_FALSE(data()->loadData(kFirstStartKey, true, true));
    EXPECT_FALSE(data()->loadData("FIRST_START_AFTER_UPDATE", true, true));
    // The start scene stays for one second after the choice: 0.95 is still too early, and 0.1 more
    // makes 1.05, after which the fade runs.
    step(0.95);
    EXPECT_EQ(sceneName(), "start");
    step(0.1 + engine::Director::kFadeSeconds);
    EXPECT_EQ(sceneName(), "home");

    // The store is left untouched, so this launch finds the language chosen above and the first
    // start finished. The directory is right as soon as launch() returns, and the splash leads
    // straight to home.
    launch();
    EXPECT_EQ(game()->languageDirectory, "sh/");
    step(2.0 + engine::Director::kFadeSeconds + 0.05);
    EXPECT_EQ(sceneName(), "home");
}

TEST_F(LaunchTest, TheChinaReleaseListsChineseFirst) {
    for (bool china : {false, true}) {
        SCOPED_TRACE(china ? "China release" : "other releases");
        bridge->chinaRelease = china;
        // The scene is created without being run. The release flag is set before it, because the
        // order of the buttons is fixed while the scene is built.
        auto layer = StartScene::create();
        auto y = [&](int code) { return layer->getLanguageButton(code)->getPositionY(); };
        // Expected from top to bottom: simplified, traditional, Japanese in the China release, and
        // Japanese, simplified, traditional elsewhere. English takes no part in these comparisons.
        const float top =
            china ? y(LocaleManager::kSimplifiedChinese) : y(LocaleManager::kJapanese);
        const float bottom =
            china ? y(LocaleManager::kJapanese) : y(LocaleManager::kTraditionalChinese);
        // The first button of the list stands at the centre of the screen and the others hang
        // below it. Since y grows upwards, a button lower in the list has the smaller value.
        EXPECT_FLOAT_EQ(top, Game::SCREEN_CENTER.y);
        EXPECT_GT(
            top, y(china ? LocaleManager::kTraditionalChinese : LocaleManager::kSimplifiedChinese));
        EXPECT_LT(bottom, y(china ? LocaleManager::kTraditionalChinese
                                  : LocaleManager::kSimplifiedChinese));
    }
}

TEST_F(LaunchTest, ALanguageWhoseTablesAreMissingKeepsTheStartScene) {
    // The file is there and parses, but it holds a single text. That puts the language behind
    // button 1 in the state where choosing it has to fail.
    writeAsset("locale/localized_zh.json", "{\"TEXT_TABLE\": \"zh without its pools\"}");
    launch();
    step(2.0 + engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "start");
    ASSERT_TRUE(tap("changeLanguage1"));
    // Twice the second that a successful choice waits, so a change of scene that was merely late
    // would be noticed.
    step(2.0);
    EXPECT_EQ(sceneName(), "start");
    // A failed choice must leave the first start pending, or the next launch would go home without
    // a usable language.
    EXPECT_TRUE(data()->loadData(kFirstStartKey, true, true));
    // Another language still works.
    ASSERT_TRUE(tap("changeLanguage10"));
    step(1.0 + engine::Director::kFadeSeconds + 0.05);
    EXPECT_EQ(sceneName(), "home");
}

// --- Home ---------------------------------------------------------------------------------------

TEST_F(LaunchTest, StartTappedTwiceOpensOneGameScene) {
    // A game scene draws its first food as it is built: the random draws after the taps tell
    // how many were built.
    launchToHome();
    // With a fixed seed the sequence of draws is the same each time, so the next number depends on
    // nothing but how many draws were made since.
    GameRandom::seed(42);
    ASSERT_TRUE(tap("start"));
    // The reference value: the draw that follows the building of exactly one game scene.
    const int afterOneScene = GameRandom::next();
    step(engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "game");

    // Back to a fresh home scene, with the generator seeded as before, so that the double tap can
    // be compared with the single one.
    engine::Director::getInstance().replaceSceneWithFade(HomeScene::scene());
    step(engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "home");
    GameRandom::seed(42);
    // Twice in one frame, and again while the home scene fades out.
    ASSERT_TRUE(tap("start"));
    ASSERT_TRUE(tap("start"));
    // A second game scene would have drawn its own food and moved the sequence on, so an equal
    // number means that the second tap built nothing.
    EXPECT_EQ(GameRandom::next(), afterOneScene);
    step(2 * engine::Director::kDefaultDt);
    // The result is left unchecked on purpose: whether the fading button still takes the tap does
    // not matter, as long as no second scene comes of it.
    tap("start");
    step(engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "game");
    // The game layer is looked up by name as a child of the running scene, and null stands both
    // for no scene and for a scene without that layer.
    auto runningGameScene = [] {
        engine::Scene* running = engine::Director::getInstance().getRunningScene();
        return running != nullptr ? running->getChildByName<GameScene>("GameScene") : nullptr;
    };
    const GameScene* shown = runningGameScene();
    ASSERT_NE(shown, nullptr);
    // A second transition still on its way would replace the scene within this second. The same
    // pointer and a stack of one scene rule that out.
    step(1.0);
    EXPECT_EQ(runningGameScene(), shown);
    EXPECT_EQ(engine::Director::getInstance().getSceneCount(), 1u);
}

TEST_F(LaunchTest, TheSoundSwitchStopsAndRestartsTheHomeMusic) {
    launchToHome();
    AudioManager* audio = AudioManager::getInstance();
    ASSERT_FALSE(audio->getPlayingBgm().empty());
    EXPECT_EQ(audio->getPlayingBgm().back()->name, "sound_home_bgm");
    // The name of the music is the same before and after, so the playback's id is what tells a new
    // start from a resumed one.
    const int firstPlayback = audio->getPlayingBgm().back()->audioId;

    ASSERT_TRUE(tap("sound"));
    EXPECT_FALSE(audio->getAudio());
    // Switching the sound off takes the music out of the playing list altogether, which is why
    // switching it on has to begin a new playback.
    EXPECT_TRUE(audio->getPlayingBgm().empty());

    ASSERT_TRUE(tap("sound"));
    EXPECT_TRUE(audio->getAudio());
    ASSERT_FALSE(audio->getPlayingBgm().empty());
    EXPECT_EQ(audio->getPlayingBgm().back()->name, "sound_home_bgm");
    EXPECT_NE(audio->getPlayingBgm().back()->audioId, firstPlayback);  // from the beginning
}

TEST_F(LaunchTest, HomeMusicStaysOffOnAVisitWithTheSoundSwitchedOff) {
    launchToHome();
    ASSERT_TRUE(tap("sound"));
    // The home button leads to a new home scene, whose own start of the music is what must respect
    // the switch.
    ASSERT_TRUE(tap("home"));
    step(engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "home");
    EXPECT_TRUE(AudioManager::getInstance()->getPlayingBgm().empty());
}

TEST_F(LaunchTest, JumpThenHomeClearsTheFieldButKeepsTheStoredKey) {
    launchToHome();
    EXPECT_FALSE(game()->fromJumpButton);
    // This button sets both a field in memory and a key in the store, and the rest of the test
    // follows how the two part ways.
    ASSERT_TRUE(tap("noEatFeatures"));
    EXPECT_TRUE(game()->fromJumpButton);
    EXPECT_TRUE(data()->loadData(kFromJumpButtonKey, false, true));
    step(engine::Director::kFadeSeconds + 0.05);
    // The way to the record scene is tested where that scene is registered. Elsewhere home is put
    // in place directly, so the checks at the end hold for both.
    if (engine::SceneRegistry::getInstance().has("record")) {
        ASSERT_EQ(sceneName(), "record");
        // A first start opens the collection with its tutorial over it.
        tap("cancelTutorialLayer");
        step(0.5);
        ASSERT_TRUE(tap("home"));
    } else {
        // No record scene in this build: the record scene's way home, by hand.
        engine::Director::getInstance().replaceSceneWithFade(HomeScene::scene());
    }
    step(engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "home");
    // Arriving at home resets the field in memory but does not write the key, so the stored value
    // still reads true.
    EXPECT_FALSE(game()->fromJumpButton);
    EXPECT_TRUE(data()->loadData(kFromJumpButtonKey, false, true));
}

// English is the fourth choice of the first start, and the home scene's language button opens
// the choice again: the game then plays in the newly chosen language.
TEST_F(LaunchTest, EnglishIsChosenFirstAndTheHomeLanguageButtonChangesIt) {
    launchToHome(LocaleManager::kEnglish);
    EXPECT_EQ(LocaleManager::getInstance()->getLanguage(), LocaleManager::kEnglish);
    EXPECT_EQ(game()->languageDirectory, "en/");
    ASSERT_TRUE(tap("language"));
    step(engine::Director::kFadeSeconds + 0.05);
    ASSERT_EQ(sceneName(), "start");
    // All four choices must be offered again, including the one for the language now in use.
    for (const char* button :
         {"changeLanguage10", "changeLanguage2", "changeLanguage1", "changeLanguage0"}) {
        EXPECT_NE(find(button), nullptr) << button;
    }
    ASSERT_TRUE(tap("changeLanguage1"));
    // Enough for the one second wait after the choice and the fade that follows.
    step(1.5);
    ASSERT_EQ(sceneName(), "home");
    // The change has to reach three places: the locale manager, the directory for the language's
    // files and the stored setting that the next launch reads.
    EXPECT_EQ(LocaleManager::getInstance()->getLanguage(), LocaleManager::kTraditionalChinese);
    EXPECT_EQ(game()->languageDirectory, "zh/");
    EXPECT_EQ(data()->loadData("KEY_LANGUAGE", -1, true), LocaleManager::kTraditionalChinese);
}

TEST_F(LaunchTest, StartAndRecordSayYesAndEveryOtherHomeButtonClicks) {
    using Sounds = std::vector<std::string>;
    struct Case {
        const char* button;
        Sounds sounds;
    };
    // The "sound" row has to stay last, because the check after the loop taps the same button
    // again and counts on the sound being off at that point.
    const Case cases[] = {
        {"start", {"sound_yes_button"}}, {"record", {"sound_yes_button"}},
        {"home", {"sound_eff_button"}},  {"noEatFeatures", {"sound_eff_button"}},
        {"share", {"sound_eff_button"}}, {"sound", {}},  // switched off: silent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Several of these taps leave the home scene, so each row starts from a new launch.
        launchToHome();
        // A failed ASSERT inside the lambda returns from the lambda alone, so the sounds are still
        // compared and the loop goes on.
        EXPECT_EQ(effectsStartedBy([&] { ASSERT_TRUE(tap(c.button)); }), c.sounds);
    }
    // Switched on again, the sound button clicks.
    EXPECT_EQ(effectsStartedBy([&] { ASSERT_TRUE(tap("sound")); }), Sounds{"sound_eff_button"});
}

TEST_F(LaunchTest, TheHomeDescriptionIsDrawnAsLaidOut) {
    // The phone pass comes first because it uses the frame the fixture starts with; the tablet
    // pass then replaces that frame.
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet)
            setFrame(1536, 2048, true);
        launchToHome();
        auto* description = dynamic_cast<engine::Label*>(find("description"));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->getString(), LocalizedString("TITLE_DESC"));
        EXPECT_EQ(description->getRenderingFontSize(), 26);
        EXPECT_EQ(description->getLineHeight(), 34);
        EXPECT_EQ(description->getTextColor(), engine::Color4B(106, 15, 6, 255));
        EXPECT_EQ(description->getFontFile(), game()->fontFile);
        // Centred on the card, 208 under its top, on every screen.
        const engine::Node* paper = find("paper");
        ASSERT_NE(paper, nullptr);
        EXPECT_EQ(description->getAnchorPoint(), engine::Vec2::ANCHOR_MIDDLE);
        // The card's top edge lies above its position by the part of its scaled height that is
        // over the anchor. With an anchor of 0.5, a height of 800 and a scale of 1 that is 400,
        // and the description would then stand 192 above the card's position.
        const float paperTop = paper->getPosition().y + (1 - paper->getAnchorPoint().y) *
                                                            paper->getContentSize().height *
                                                            paper->getScaleY();
        EXPECT_FLOAT_EQ(description->getPosition().x, Game::SCREEN_CENTER.x);
        EXPECT_FLOAT_EQ(description->getPosition().y, paperTop - 208);
    }
}

// The language choice opened from home has a way back (its back button, which the back key
// taps) that leaves the language as it was; a first start's choice has none.
TEST_F(LaunchTest, TheLanguageChoiceFromHomeGoesBackHomeAndAFirstStartHasNoBack) {
    launch();
    // Two seconds of splash and the fade fit into 2.5.
    step(2.5);
    ASSERT_EQ(sceneName(), "start");
    EXPECT_EQ(find("back"), nullptr);
    // Code 0 is English. The choice also ends the first start, so the launches in the loop go
    // directly home and keep this language.
    ASSERT_TRUE(tap("changeLanguage0"));
    step(1.5);
    ASSERT_EQ(sceneName(), "home");

    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.name);
        setFrame(c.width, c.height, c.tablet);
        // Frame and insets are set before the launch, so that the scenes are laid out for them
        // from the start.
        view.setSafeAreaInsets(c.insetTop, c.insetBottom, 0, 0);
        launchToHome();
        ASSERT_TRUE(tap("language"));
        step(engine::Director::kFadeSeconds + 0.05);
        ASSERT_EQ(sceneName(), "start");
        const engine::Node* back = find("back");
        ASSERT_NE(back, nullptr);
        const engine::Rect box = back->getBoundingBox();
        // The top and left edges are the ones at risk for a button in the upper left corner.
        EXPECT_LE(box.getMaxY(), Game::SCREEN_SAFE_TOP);
        EXPECT_GE(box.getMinX(), Game::SCREEN_SAFE_LEFT);
        // Clear of the language buttons below it.
        EXPECT_GT(box.getMinY(), find("changeLanguage10")->getBoundingBox().getMaxY());
        ASSERT_TRUE(tap("back"));
        ASSERT_TRUE(tap("back"));  // a second tap fades once
        step(engine::Director::kFadeSeconds + 0.05);
        EXPECT_EQ(sceneName(), "home");
        // Going back must change neither the language nor the first-start flag, which the choice
        // before the loop has already cleared.
        EXPECT_EQ(LocaleManager::getInstance()->getLanguage(), LocaleManager::kEnglish);
        EXPECT_FALSE(data()->loadData(kFirstStartKey, true, true));
    }
}

// The language choice on every frame: the prompt and the four buttons inside the safe area;
// on tall phones they stand on the card, which stands between the header band and the table.
TEST_F(LaunchTest, TheLanguageChoiceStaysInsideTheSafeAreaOnEveryFrame) {
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.name);
        setFrame(c.width, c.height, c.tablet);
        view.setSafeAreaInsets(c.insetTop, c.insetBottom, 0, 0);
        // No language is tapped in this test, so the first start stays pending and each pass
        // arrives at the start scene again.
        launch();
        step(2.5);
        ASSERT_EQ(sceneName(), "start");
        const engine::Rect safe(Game::SCREEN_SAFE_LEFT, Game::SCREEN_SAFE_BOTTOM,
                                Game::SCREEN_SAFE_WIDTH, Game::SCREEN_SAFE_HEIGHT);
        // Null is a valid result here: the phone and the tablet frame are expected to have no
        // card, and the checks against it are then left out.
        const engine::Node* card = find("card");
        EXPECT_EQ(card != nullptr,
                  std::string(c.name) == "tall" || std::string(c.name) == "notched");
        for (const char* name : {"prompt", "changeLanguage10", "changeLanguage2", "changeLanguage1",
                                 "changeLanguage0"}) {
            SCOPED_TRACE(name);
            const engine::Rect box = find(name)->getBoundingBox();
            // Two opposite corners inside an upright rectangle put the whole box inside it, so the
            // other two need no check.
            EXPECT_TRUE(safe.containsPoint(box.origin) &&
                        safe.containsPoint(engine::Vec2(box.getMaxX(), box.getMaxY())));
            if (card != nullptr) {
                const engine::Rect on = card->getBoundingBox();
                EXPECT_TRUE(on.containsPoint(box.origin) &&
                            on.containsPoint(engine::Vec2(box.getMaxX(), box.getMaxY())));
            }
        }
    }
}

TEST_F(LaunchTest, TheBackKeyDoesNothingAtHome) {
    launchToHome();
    engine::Director::getInstance().injectKey(engine::KeyCode::BACK);
    // A second is long enough for a fade to another scene to show.
    step(1.0);
    EXPECT_EQ(sceneName(), "home");
    EXPECT_FALSE(engine::Director::getInstance().isEnding());
}

// The catalogue page's address for one test; the build's setting is back afterwards.
class MoreAppsPageForTest {
public:
    // The old address is copied in the initializer list, which runs before the body sets the new
    // one. The other way round, the test's own address would be put back.
    explicit MoreAppsPageForTest(const std::string& page) : previous_(Game::moreAppsPage()) {
        Game::setMoreAppsPage(page);
    }
    // The destructor also runs when a failed ASSERT leaves the test early, so the address does not
    // spill into later tests.
    ~MoreAppsPageForTest() { Game::setMoreAppsPage(previous_); }

private:
    // Held by value, so changing the setting cannot change what will be restored.
    std::string previous_;
};

// Without a catalogue page there is no more-apps button, and records and share move together
// to the middle of the row; with one the three stand in one row, on every frame.
TEST_F(LaunchTest, RecordShareAndMoreAppsStandInOneRowCentredWhateverItHolds) {
    for (const bool withPage : {false, true}) {
        // The object lives for a whole round of frames, and it is made before the launches because
        // the home scene decides by the address whether to build the button.
        MoreAppsPageForTest page(withPage ? "https://apps.example/list" : "");
        for (const FrameCase& c : kFrames) {
            SCOPED_TRACE(std::string(c.name) + (withPage ? " with a page" : " without a page"));
            setFrame(c.width, c.height, c.tablet);
            view.setSafeAreaInsets(c.insetTop, c.insetBottom, 0, 0);
            launchToHome();
            const float cx = Game::SCREEN_CENTER.x;
            // The row hangs a fixed 318 below the card's position, so it follows the card on
            // frames of any shape.
            const float rowY = find("paper")->getPositionY() - 318;
            // Offsets from the centre of the screen. The third button pushes the other two 100 to
            // the left: record goes from -100 to -200 and share from 90 to -10, which makes room
            // for more apps at 190.
            std::vector<std::pair<const char*, float>> row = {{"record", -100}, {"share", 90}};
            if (withPage)
                row = {{"record", -200}, {"share", -10}, {"moreApps", 190}};
            EXPECT_EQ(find("moreApps") != nullptr, withPage);
            for (const auto& [name, dx] : row) {
                SCOPED_TRACE(name);
                const engine::Node* button = find(name);
                ASSERT_NE(button, nullptr);
                EXPECT_FLOAT_EQ(button->getPositionY(), rowY);
                EXPECT_FLOAT_EQ(button->getPositionX(), cx + dx);
            }
        }
    }
}

// The header (home, globe, sound and the title logo) hangs inside the safe area on every
// frame, however far the background reaches above it; the card stays between the header and
// the bottom of the safe area, and everything printed on it stays on it.
TEST_F(LaunchTest, TheHomeHeaderAndCardStayInsideTheSafeArea) {
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.name);
        setFrame(c.width, c.height, c.tablet);
        view.setSafeAreaInsets(c.insetTop, c.insetBottom, 0, 0);
        launchToHome();
        const engine::Rect screen(0, 0, Game::SCREEN_SIZE.width, Game::SCREEN_SIZE.height);
        // Starts at the top of the screen and is lowered to the bottom edge of whichever header
        // node reaches down furthest, which is the line the card is measured against.
        float headerBottom = Game::SCREEN_SIZE.height;
        for (const char* name : {"home", "language", "sound", "titleLogo"}) {
            SCOPED_TRACE(name);
            const engine::Node* node = find(name);
            ASSERT_NE(node, nullptr);
            const engine::Rect box = node->getBoundingBox();
            // Together with the next check this pins the upper edge to the safe top within half a
            // unit, which allows for rounding.
            EXPECT_LE(box.getMaxY(), Game::SCREEN_SAFE_TOP + 0.5f);
            EXPECT_GE(box.getMaxY(), Game::SCREEN_SAFE_TOP - 0.5f);  // hung from it, not lower
            headerBottom = std::min(headerBottom, box.getMinY());
        }
        // The card may overlap the header by less than 8 and may reach at most 30 below the safe
        // area.
        const engine::Rect paper = find("paper")->getBoundingBox();
        // The header stands above the card (on the 640 x 960 phone it touches its top edge).
        EXPECT_LT(paper.getMaxY(), headerBottom + 8);
        EXPECT_GE(paper.getMinY(), Game::SCREEN_SAFE_BOTTOM - 30);  // its foot may reach on
        for (const char* name : {"start", "noEatFeatures", "record", "share", "description",
                                 "title", "characterBackdrop"}) {
            SCOPED_TRACE(name);
            // All four edges are compared with the card, so a button that is too wide fails as
            // surely as one that is out of place.
            const engine::Rect box = find(name)->getBoundingBox();
            EXPECT_GE(box.getMinX(), paper.getMinX());
            EXPECT_LE(box.getMaxX(), paper.getMaxX());
            EXPECT_GE(box.getMinY(), paper.getMinY());
            EXPECT_LE(box.getMaxY(), paper.getMaxY());
            EXPECT_TRUE(screen.containsPoint(box.origin));
        }
        // Top to bottom: the collection button, the tagline, the title, Start, the row.
        auto centreY = [this](const char* name) { return find(name)->getPositionY(); };
        EXPECT_GT(centreY("noEatFeatures"), centreY("description"));
        EXPECT_GT(centreY("description"), centreY("title"));
        EXPECT_GT(centreY("title"), centreY("start"));
        EXPECT_GT(centreY("start"), centreY("record"));
        // The tagline and the collection button above it do not meet.
        EXPECT_GT(find("noEatFeatures")->getBoundingBox().getMinY(),
                  find("description")->getBoundingBox().getMaxY());
    }
}

// Each language shares its own picture, and the picture is there in every build.
TEST_F(LaunchTest, EveryLanguageSharesThePictureOfItsOwnDirectory) {
    for (const int language : {LocaleManager::kJapanese, LocaleManager::kTraditionalChinese,
                               LocaleManager::kSimplifiedChinese, LocaleManager::kEnglish}) {
        SCOPED_TRACE(language);
        launchToHome(language);
        // Read after the choice, since the text comes from the table of the language now in use.
        // English, for example, must give "en/share_image.png".
        const std::string picture = LocalizedString("IMAGE_SHARE");
        EXPECT_EQ(picture, game()->languageDirectory + "share_image.png");
        EXPECT_TRUE(engine::FileUtils::getInstance().isFileExist(picture)) << picture;
        // Next launch: a first start again, to choose the next language.
        data()->saveData(kFirstStartKey, true, true);
    }
}

TEST_F(LaunchTest, ShareHandsTheSavedPictureToTheJavaPart) {
    launchToHome(LocaleManager::kTraditionalChinese);
    // The whole list of calls is compared below, so those made during the launch have to be
    // removed first.
    bridge->clearCalls();
    ASSERT_TRUE(tap("share"));
    const std::string saved = (dataDir() / "share.png").string();
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    // The order matters as well: the texts, the link and the picture's path are handed over before
    // the share dialog is asked for.
    EXPECT_EQ(bridge->calls(),
              (std::vector<std::string>{"setGameShareInfo(" + LocalizedString("SHARE_HOME") + "|" +
                                            LocalizedString("URL_SHARE_ANDROID") + "|" +
                                            LocalizedString("SHARE_TAG") + "|" + saved + ")",
                                        "showGameShare()"}));
}

// --- More apps ----------------------------------------------------------------------------------

TEST_F(LaunchTest, TheMoreAppsPageBorrowsTheOneWebViewAndGivesItBack) {
    // Set before the launch, because the web view loads its address at the start and not when the
    // page is opened.
    MoreAppsPageForTest page("https://apps.example/list");
    // Chosen after the view was made: the page still speaks the language chosen.
    launchToHome(LocaleManager::kSimplifiedChinese);
    // Remembers the view of the first visit, so that the second can be checked to show the very
    // same object.
    engine::ui::WebView* created = nullptr;
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(tap("moreApps"));
        // The page slides in, so the wait is the slide's length and not that of a fade.
        step(HomeScene::kMoreAppsSlideSeconds + 0.05);
        ASSERT_EQ(sceneName(), "moreApps");
        // This name hides the fixture's own view inside the loop.
        auto* view = dynamic_cast<engine::ui::WebView*>(find("moreAppsView"));
        ASSERT_NE(view, nullptr);
        if (created == nullptr)
            created = view;
        EXPECT_EQ(view, created);
        EXPECT_FLOAT_EQ(view->getContentSize().height, Game::SCREEN_SAFE_TOP - 50);
        // The address loaded once at start; a tap opens it in the browser.
        const std::string address = view->getURL();
        // The match ends before the language code, so this line fixes the page and the first
        // parameter, while the next looks for the system and the package.
        EXPECT_EQ(address.rfind("https://apps.example/list?l=", 0), 0u) << address;
        EXPECT_NE(address.find("&os=android&pn=" + bridge->packageName), std::string::npos);
        ASSERT_TRUE(tap("moreAppsView"));
        EXPECT_EQ(engine::OpenUrl::recorded(), std::vector<std::string>{address});
        // Cleared so that the second visit again finds exactly one opened address.
        engine::OpenUrl::clearRecorded();

        ASSERT_TRUE(tap("back"));
        // One frame is enough on the way back, as no slide or fade has to finish.
        step(engine::Director::kDefaultDt);
        ASSERT_EQ(sceneName(), "home");
        // The view must be gone from the home scene although the object itself lives on for the
        // next visit.
        EXPECT_EQ(find("moreAppsView"), nullptr);
    }
}

// Opened on its own without a page address (the host's --scene moreApps), the page says there
// is nothing to show, and a tap opens nothing.
TEST_F(LaunchTest, AMoreAppsPageWithoutAnAddressSaysSoAndOpensNothing) {
    MoreAppsPageForTest page("");
    launchToHome();
    // Home has no button for the page when the address is empty, so the scene is created through
    // the registry and put in place directly.
    engine::Director::getInstance().replaceScene(
        engine::SceneRegistry::getInstance().create("moreApps"));
    step(engine::Director::kDefaultDt);
    auto* view = dynamic_cast<engine::ui::WebView*>(find("moreAppsView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getURL(), "");
    EXPECT_EQ(view->getCaption()->getString(), LocalizedString("TEXT_MORE_APPS_EMPTY"));
    ASSERT_TRUE(tap("moreAppsView"));
    EXPECT_TRUE(engine::OpenUrl::recorded().empty());
    ASSERT_TRUE(tap("back"));
    // The page took the place of home here and was not opened from it, so the way back is given
    // the time of a fade.
    step(engine::Director::kFadeSeconds + 0.05);
    EXPECT_EQ(sceneName(), "home");
}

TEST(MoreAppsAddress, CarriesTheLanguageTheSystemAndThePackage) {
    // An empty page gives an empty address with no parameters added, which is what the page and
    // the home scene treat as nothing to show.
    EXPECT_EQ(Game::moreAppsAddress("", LocaleManager::kJapanese, "a.b"), "");
    EXPECT_EQ(Game::moreAppsAddress("https://x.example/apps", LocaleManager::kJapanese, "a.b"),
              "https://x.example/apps?l=ja&os=android&pn=a.b");
    // The language parameter is not the name of the language's directory: traditional Chinese uses
    // "zh/" for its files but is sent as "cn".
    EXPECT_EQ(
        Game::moreAppsAddress("https://x.example/apps", LocaleManager::kTraditionalChinese, "a.b"),
        "https://x.example/apps?l=cn&os=android&pn=a.b");
    // The address already has a query, so the parameters are joined on with "&" and the existing
    // one stays in front.
    EXPECT_EQ(Game::moreAppsAddress("https://x.example/apps?v=2", LocaleManager::kSimplifiedChinese,
                                    "a.b"),
              "https://x.example/apps?v=2&l=en&os=android&pn=a.b");
}

}  // namespace
