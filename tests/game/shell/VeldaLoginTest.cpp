/*
 * Runs the login against a local HTTP server and checks the request sent, the id stored and the
 * in-flight state. The server answers with the fixture's current reply, which answerWith() swaps
 * under a mutex. launch() creates a login object, sends one request and then drains the
 * main-thread queue until the object is no longer in flight. The store lives on between launches
 * within a test, so an id from one answer can show up in the next request.
 */
#include "game/shell/VELDA.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameSettings.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Device.h"
#include "game/foundation/DataEncryptor.h"
#include "tests/support/BridgeFixture.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using Reply = LocalHttpServer::Reply;

Reply json(const std::string& body, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {"Content-Type: application/json"};
    return reply;
}

// The fields of a form body, decoded; a repeated name keeps its last value.
std::map<std::string, std::string> formFields(const std::string& body, size_t* count) {
    std::map<std::string, std::string> fields;
    *count = 0;
    size_t start = 0;
    // The comparison includes the end, so a trailing "&" counts as one more, empty field: "a=1&"
    // gives a count of 2.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        // Only the first "=" separates. "a=b=c" gives the name "a" and the value "b=c", and a pair
        // without "=" becomes a name with an empty value.
        const size_t eq = pair.find('=');
        std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
        std::string decoded;
        for (size_t i = 0; i < value.size(); ++i) {
            // Needs two characters after the percent sign: "%20" at the end is decoded, "%2" is
            // copied as it stands. A "+" is not turned into a space.
            if (value[i] == '%' && i + 2 < value.size()) {
                decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                // Skips the two digits, and the loop itself steps over the percent sign.
                i += 2;
            } else {
                decoded += value[i];
            }
        }
        fields[pair.substr(0, eq)] = decoded;
        // Counts pairs and not names, so a repeated field shows in the count although the map
        // keeps only one value.
        ++*count;
        start = end + 1;
    }
    return fields;
}

class VeldaLoginTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        engine::Device::setDeviceLanguage("ja-JP");
        server = std::make_unique<LocalHttpServer>([this](const LocalHttpServer::Request&) {
            // The lock lets the server run this on another thread while the test changes the
            // reply.
            std::lock_guard<std::mutex> lock(replyMutex);
            return reply;
        });
    }
    void TearDown() override {
        // The server goes first because its handler uses the mutex and reply of this fixture.
        server.reset();
        // One test's sink writes into a local vector, so it must not stay installed for later
        // tests.
        engine::setLogSink({});
        engine::Device::resetFromEnvironment();
        BridgeFixture::TearDown();
    }

    void answerWith(Reply next) {
        std::lock_guard<std::mutex> lock(replyMutex);
        reply = std::move(next);
    }

    // One launch: a fresh login object that sends and waits for its answer.
    std::shared_ptr<VELDA> launch() {
        std::shared_ptr<VELDA> velda = VELDA::create(data(), &store());
        velda->setServiceAddress(server->address());
        velda->setCredential("abcde:12345678");
        velda->logIn();
        waitForAnswer(*velda);
        return velda;
    }
    void waitForAnswer(const VELDA& velda) {
        // A limit for the wait, so a missing answer fails the test and does not hang it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (velda.isInFlight() && std::chrono::steady_clock::now() < deadline) {
            // Work queued for the main thread runs only when it is drained, and no application
            // loop does that here.
            engine::MainThreadQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(velda.isInFlight()) << "no answer arrived";
    }
    std::string lastBody() {
        const auto requests = server->requests();
        return requests.empty() ? std::string() : requests.back().body;
    }
    // The marker tells a missing entry from an empty one.
    std::string storedId() { return store().getStringForKey("device_id", "<none>"); }

    std::unique_ptr<LocalHttpServer> server;
    std::mutex replyMutex;
    // The answer for tests that do not choose their own.
    Reply reply = json("{\"USERID\": 4711}");
};

TEST_F(VeldaLoginTest, FirstLaunchStoresTheIdAndTheNextLaunchSendsIt) {
    std::shared_ptr<VELDA> first = launch();
    const auto requests = server->requests();
    // Stops here when no request arrived, since the lines below index the first one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/velda/post/post_android.php");
    EXPECT_EQ(requests[0].headers.at("authorization"),
              "Basic " + DataEncryptor::base64Encode("abcde:12345678"));
    // The exact body fixes the order and the encoding: the space in the model becomes %20. There
    // is no id field yet, as nothing was stored.
    EXPECT_EQ(requests[0].body,
              "pn=com.example.bite&pv=1.2.3&ov=14&lang=ja&model=Pixel%209&json=1"
              "&fa=38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_TRUE(first->isDone());
    // An unprotected text entry, as the game's storage writes it.
    EXPECT_EQ(storedId(), "4711");
    EXPECT_EQ(data()->loadData("device_id", 0LL, false), 4711);

    // Makes the second launch read the id from the file and not from memory.
    reopenStore();
    answerWith(json("{\"USERID\": 4711, \"OTHER\": [1, 2]}"));
    launch();
    // "&id=4711" has eight characters, so this also checks that the id is the last field.
    EXPECT_EQ(lastBody().substr(lastBody().size() - 8), "&id=4711");
}

TEST_F(VeldaLoginTest, OtherDeviceLanguagesSendEnglish) {
    // The lang value follows the device language: "ja-JP" gave ja above, Chinese is sent as en.
    engine::Device::setDeviceLanguage("zh-TW");
    launch();
    size_t count = 0;
    EXPECT_EQ(formFields(lastBody(), &count)["lang"], "en");
}

TEST_F(VeldaLoginTest, ValuesAreUrlEncodedSoTheyCannotAddFields) {
    // Holds each character that could break the form: both separators, a space, a plus and a lone
    // percent sign.
    bridge->modelName = "A&id=1=2 +%";
    bridge->packageVersion = "1.0&fa=forged";
    bridge->adid = "";
    launch();
    size_t count = 0;
    auto fields = formFields(lastBody(), &count);
    // The seven are pn, pv, ov, lang, model, json and fa. Unencoded, the two forged parts would
    // add an id and a second fa, making nine. An empty fa is still sent.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(fields["model"], "A&id=1=2 +%");
    EXPECT_EQ(fields["pv"], "1.0&fa=forged");
    EXPECT_EQ(fields["fa"], "");
    EXPECT_EQ(fields.count("id"), 0u);
}

TEST_F(VeldaLoginTest, AnswersThatAreNotAValidObjectChangeNothing) {
    struct Case {
        const char* what;
        Reply reply;
        bool done;  // a valid object was processed
    };
    Reply html = json("<html><body>Internal error</body></html>");
    html.headers = {"Content-Type: text/html"};
    // The rows with false fail before an object is accepted, through the status, the format or the
    // sheer size. Those with true are valid objects whose USERID is missing or unusable: the login
    // counts as done, yet no id is stored. 18446744073709551615 is the largest unsigned 64-bit
    // value and does not fit a signed one.
    const Case cases[] = {
        {"status 500 with an id", json("{\"USERID\": 99}", 500), false},
        {"status 404", json("{\"USERID\": 99}", 404), false},
        {"an HTML page", html, false},
        {"empty body", json(""), false},
        {"an array", json("[{\"USERID\": 99}]"), false},
        {"a bare number", json("99"), false},
        {"truncated object", json("{\"USERID\": 99"), false},
        {"huge object", json("{\"USERID\": 99, \"pad\": \"" + std::string(200000, 'x') + "\"}"),
         false},
        {"no USERID", json("{\"STATUS\": \"ok\"}"), true},
        {"USERID as text", json("{\"USERID\": \"99\"}"), true},
        {"USERID fractional", json("{\"USERID\": 99.5}"), true},
        {"USERID too large", json("{\"USERID\": 1e30}"), true},
        {"USERID beyond 64 bits", json("{\"USERID\": 18446744073709551615}"), true},
        {"USERID negative", json("{\"USERID\": -3}"), true},
        {"USERID null", json("{\"USERID\": null}"), true},
        {"USERID an object", json("{\"USERID\": {\"id\": 99}}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answerWith(c.reply);
        std::shared_ptr<VELDA> velda = launch();
        EXPECT_EQ(velda->isDone(), c.done);
        EXPECT_FALSE(velda->isInFlight());
        // Checked after each row, so an id wrongly stored by one answer is reported under that
        // row's name.
        EXPECT_EQ(storedId(), "<none>");
    }
}

TEST_F(VeldaLoginTest, FailedTransferClearsInFlight) {
    std::shared_ptr<VELDA> velda = VELDA::create(data(), &store());
    // Has to be read while the server still exists.
    const std::string closed = server->address();
    server.reset();  // nobody listens on that port any more
    velda->setServiceAddress(closed);
    velda->logIn();
    waitForAnswer(*velda);
    EXPECT_FALSE(velda->isDone());
    EXPECT_EQ(storedId(), "<none>");
    // A null response is accepted as well and leaves the object free for another attempt.
    velda->onHttpRequestCompleted(nullptr);
    EXPECT_FALSE(velda->isInFlight());
}

TEST_F(VeldaLoginTest, OneRequestAtATimeAndNothingAfterAValidAnswer) {
    std::shared_ptr<VELDA> velda = VELDA::create(data(), &store());
    velda->setServiceAddress(server->address());
    velda->logIn();
    // Called while the first request is still under way, so it must not send another.
    velda->logIn();
    waitForAnswer(*velda);
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(storedId(), "4711");

    // A later answer in the same process is not applied.
    answerWith(json("{\"USERID\": 5}"));
    velda->logIn();
    waitForAnswer(*velda);
    EXPECT_EQ(storedId(), "4711");
    // Without a credential no authorisation is sent.
    EXPECT_EQ(server->requests().back().headers.count("authorization"), 0u);
}

TEST_F(VeldaLoginTest, LegacyIntegerEntryIsMovedOverAndSent) {
    store().setIntegerForKey("device_id", 12);
    // The answer carries no USERID, so the 12 sent below can only come from the old entry.
    answerWith(json("{\"STATUS\": 1}"));
    std::shared_ptr<VELDA> velda = VELDA::create(data(), &store());
    velda->setServiceAddress(server->address());
    // Reading the id is what converts the entry. No login has been sent at this point.
    EXPECT_EQ(velda->loadUserId(), 12);
    // Now the game's own (text) entry; the integer entry is gone.
    rapidjson::Document dump;
    // The dump keeps the type of each entry, which shows that the number was rewritten as text.
    dump.Parse(store().dumpJson().c_str());
    ASSERT_TRUE(dump.IsObject() && dump.HasMember("device_id"));
    EXPECT_TRUE(dump["device_id"].IsString());
    EXPECT_EQ(storedId(), "12");

    launch();
    EXPECT_EQ(lastBody().substr(lastBody().size() - 6), "&id=12");
}

TEST_F(VeldaLoginTest, LegacyZeroAndDamagedEntriesSendNoId) {
    store().setIntegerForKey("device_id", 0);
    launch();
    EXPECT_EQ(lastBody().find("&id="), std::string::npos);

    // Replaces the 4711 that the launch above stored from the default answer. Text that is not a
    // number must be treated like no id at all.
    store().setStringForKey("device_id", "garbage");
    launch();
    EXPECT_EQ(server->requests().back().body.find("&id="), std::string::npos);
}

TEST_F(VeldaLoginTest, NoServiceAddressSkipsTheLoginWithOneLogLine) {
    std::vector<std::string> lines;
    // Installed before the object is created, so the single line expected below covers creation
    // and login together.
    engine::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    std::shared_ptr<VELDA> velda = VELDA::create(data(), &store());
    velda->setServiceAddress("");
    velda->logIn();
    EXPECT_FALSE(velda->isInFlight());
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(VeldaLoginTest, BuildSettingsAlwaysGiveTls) {
    EXPECT_EQ(VELDA::serviceAddressFor("users.example"), "https://users.example");
    EXPECT_EQ(VELDA::serviceAddressFor(""), "");
    std::shared_ptr<VELDA> velda = VELDA::create(data(), &store());
    // Without setServiceAddress() the object takes its address from the host in the build
    // settings, by the same rule.
    EXPECT_EQ(velda->getServiceAddress(), VELDA::serviceAddressFor(OMB_USER_SERVICE_HOST));
}

}  // namespace
