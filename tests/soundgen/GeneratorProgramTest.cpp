/*
 * Runs the built sound generator as a child process through the shell and judges it from outside:
 * by its exit status, the text it prints and the files it leaves behind. The fixture gives a test
 * its own scratch directory, run() writes a source there and starts the program on it, and
 * output() tells where the WAV is expected. The WAV is then decoded and measured with the
 * generator's own library code. The command line test builds its commands itself.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/Wav.h"

namespace fs = std::filesystem;

namespace {

// Runs the generator program on sources written to a scratch directory.
class GeneratorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("soundgen_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run could hold an old WAV, which would upset the checks
        // that nothing was written.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the raw wait status of std::system, not the exit code, so callers compare it with 0
    // only. errors is replaced by what the program wrote to stderr.
    int run(const std::string& name, const std::string& text, std::string& errors) {
        fs::path source = dir_ / (name + ".snd");
        // The unnamed stream dies at the end of this statement, which flushes and closes the
        // source before the program reads it.
        std::ofstream(source) << text;
        fs::path err = dir_ / "stderr.txt";
        std::string command = std::string("'") + OMB_SOUNDGEN + "' -o '" + output(name).string() +
                              "' '" + source.string() + "' > /dev/null 2> '" + err.string() + "'";
        int status = std::system(command.c_str());
        std::ifstream in(err);
        std::stringstream s;
        s << in.rdbuf();
        errors = s.str();
        return status;
    }
    // SetUp() does not create "out", so a WAV turns up here only if the program makes the
    // directory itself.
    fs::path output(const std::string& name) const { return dir_ / "out" / (name + ".wav"); }

    fs::path dir_;
};

TEST_F(GeneratorProgram, WritesANormalisedWav) {
    std::string errors;
    ASSERT_EQ(run("sfx_ping",
                  "tempo 120\ninstrument s\n  wave triangle\nend\npattern p\n  A5:1/2 E6\nend\n"
                  "track s: p\n",
                  errors),
              0)
        << errors;
    std::ifstream in(output("sfx_ping"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    soundgen::WavData wav;
    ASSERT_TRUE(soundgen::decodeWav(bytes, wav));
    EXPECT_EQ(wav.sampleRate, 22050);
    soundgen::Levels levels = soundgen::measure(wav.samples, wav.sampleRate);
    EXPECT_NEAR(levels.loudness, -18.0, 0.1);
    EXPECT_LE(levels.peak, -1.0 + 0.01);
}

TEST_F(GeneratorProgram, BrokenSourceNamesSoundAndLineAndWritesNothing) {
    std::string errors;
    EXPECT_NE(run("bgm_broken",
                  "tempo 120\ninstrument s\nend\npattern p\n  C4 X9\nend\ntrack s: p\n", errors),
              0);
    // The note X9 stands on the fifth line of the text: tempo, instrument, end, pattern, then the
    // notes.
    EXPECT_NE(errors.find("bgm_broken line 5: unknown note \"X9\""), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(output("bgm_broken")));
    EXPECT_FALSE(fs::exists(output("bgm_broken").string() + ".part"));
}

// The command line is read by CLI11 from the same definitions as --help: a bad one exits with
// code 2 and says what is wrong, --help lists every option and exits 0.
TEST_F(GeneratorProgram, CommandLineErrorsAndHelp) {
    struct Case {
        const char* args;
        int code;
        const char* says;
    } cases[] = {
        {"--help", 0, "--loudness"},
        {"--rate 5 -o x.wav y.snd", 2, "--rate"},
        {"--rate fast -o x.wav y.snd", 2, "--rate"},
        {"y.snd", 2, "-o"},
        {"--frobnicate -o x.wav y.snd", 2, "--frobnicate"},
    };
    for (const Case& c : cases) {
        fs::path out = dir_ / "out.txt";
        // The order matters: stdout goes to the file first, then stderr follows it, so help and
        // error text are searched alike.
        std::string command =
            std::string("'") + OMB_SOUNDGEN + "' " + c.args + " > '" + out.string() + "' 2>&1";
        int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << c.args;
        EXPECT_NE(s.str().find(c.says), std::string::npos) << c.args << ": " << s.str();
    }
}

}  // namespace
