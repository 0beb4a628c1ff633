/*
 * Checks which addresses OpenUrl accepts, and that the opener program receives an accepted one
 * intact. The fixture turns recording on, so open() only adds the address to a list; the last test
 * turns it off to start a real process. Recording, the opener and the log sink are shared static
 * state, so TearDown has to put each of them back for the tests that follow.
 */
#include "engine/platform/OpenUrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown must replace it before the fixture is
        // destroyed.
        setLogSink([this](const std::string& line) { logLines_.push_back(line); });
        OpenUrl::clearRecorded();
        OpenUrl::setRecording(true);
    }
    void TearDown() override {
        OpenUrl::setRecording(false);
        OpenUrl::clearRecorded();
        OpenUrl::setOpener("xdg-open");
        setLogSink({});
    }
    std::vector<std::string> logLines_;
};

TEST_F(OpenUrlTest, WebAndMailAddressesAreRecordedInsteadOfOpened) {
    const std::vector<std::string> urls = {
        "https://play.google.com/store/apps/details?id=com.example.game&hl=ja",
        "http://example.com/a%20b",
        "HTTPS://EXAMPLE.COM/",
        "mailto:someone@example.com",
    };
    for (const auto& url : urls) {
        EXPECT_TRUE(OpenUrl::open(url)) << url;
    }
    EXPECT_EQ(OpenUrl::recorded(), urls);
    EXPECT_TRUE(logLines_.empty());
}

TEST_F(OpenUrlTest, OtherAddressesAreRefusedWithOneLine) {
    const std::vector<std::string> urls = {
        "",
        "file:///etc/passwd",
        "--help",
        "javascript:alert(1)",
        "https://a b",
        "https://example.com/\nsecond",
        "https://",
        "example.com",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        // Clearing here makes the count below belong to one address rather than to the whole list.
        logLines_.clear();
        EXPECT_FALSE(OpenUrl::open(url));
        EXPECT_EQ(logLines_.size(), 1u);
    }
    EXPECT_TRUE(OpenUrl::recorded().empty());
}

// The opener is started with the address as one argument: characters a shell would act on
// reach it unchanged and do nothing.
TEST_F(OpenUrlTest, OpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    std::string pattern = (fs::temp_directory_path() / "omb-open-XXXXXX").string();
    std::string dir = mkdtemp(pattern.data());
    std::string script = dir + "/opener";
    // The script writes the argument count, a bar and the first argument. It writes to a temporary
    // name and then renames, so the loop below can't find a half-written file.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out.tmp\" && mv "
                             "\"$0.out.tmp\" \"$0.out\"\n";
    chmod(script.c_str(), 0700);
    OpenUrl::setRecording(false);
    OpenUrl::setOpener(script);

    // ${IFS} stands where a space would be, since open() refuses spaces. A shell that expanded
    // this would create the pwned file.
    std::string url = "https://example.com/?q=$(touch${IFS}" + dir + "/pwned);x=`id`&y='\"|;";
    ASSERT_TRUE(OpenUrl::open(url));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The opener runs as a separate process, so its output is polled for, up to ten seconds.
    while (!fs::exists(script + ".out") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(script + ".out");
    std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(seen, "1|" + url);
    EXPECT_FALSE(fs::exists(dir + "/pwned"));

    OpenUrl::setOpener(dir + "/no-such-opener");
    EXPECT_FALSE(OpenUrl::open("https://example.com/"));
    // One line in total: the successful open above logged nothing and the failed start logged
    // once.
    EXPECT_EQ(logLines_.size(), 1u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
