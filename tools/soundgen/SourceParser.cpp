/*
 * Builds a Song in two stages. Lines are read in order by a small state machine that writes
 * settings and notes straight into the last instrument or pattern, while tracks are kept aside by
 * name. After the last line those names are turned into indexes, so a track may come before the
 * blocks it plays. A handler that meets a fault records it through fail and returns false, and the
 * false return travels up unchanged, which ends the parse at the first fault.
 */
#include "tools/soundgen/SourceParser.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace soundgen {
namespace {

// Limits the count in one "NAME*N" word, because resolveTracks writes every repeat out as its own
// entry.
constexpr int kMaxRepeat = 64;

// Runs of whitespace count as one separator and no empty word is produced, so a blank line gives
// an empty vector, which run skips.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// A comment runs from a "#" that starts a word to the end of the line; a "#" inside a word
// is a sharp ("F#3").
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // "C4 # lead" is cut to "C4 ", while the "#" of "F#3" follows an "F" and stays. The cast
        // matters because isspace is undefined for negative char values, which bytes above 127 can
        // be.
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Succeeds only if the whole text is a finite number. A fraction is split at its slash and both
// sides go through this function again, so "1/2" gives 0.5 and "1/" fails on its empty right side.
// On failure `value` may already have been overwritten.
bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    // A fraction "3/2" is allowed wherever a number is, for note lengths like thirds.
    size_t slash = text.find('/');
    if (slash != std::string::npos) {
        double num = 0.0;
        double den = 0.0;
        if (!parseNumber(text.substr(0, slash), num) || !parseNumber(text.substr(slash + 1), den) ||
            den == 0.0) {
            return false;
        }
        value = num / den;
        return true;
    }
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text such as "12x", and isfinite refuses "inf" and "nan",
    // which strtod accepts.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// The parse of one source: a line-by-line state machine (top level, inside an instrument
// block, inside a pattern block).
class Parser {
public:
    Parser(Song& song, SourceError& error) : song_(song), error_(error) {}

    bool run(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            // Counted before blank and comment lines are skipped, so that reported line numbers
            // match the source text.
            ++line_;
            std::string text = stripComment(raw);
            std::vector<std::string> words = splitWords(text);
            if (words.empty()) {
                continue;
            }
            bool ok = false;
            switch (state_) {
                case State::Top:
                    // Only track lines need the text as well as the words, because their colon may
                    // touch the name before it or the pattern after it.
                    ok = topLine(words, text);
                    break;
                case State::Instrument:
                    ok = instrumentLine(words);
                    break;
                case State::Pattern:
                    ok = patternLine(words);
                    break;
            }
            if (!ok) {
                return false;
            }
        }
        if (state_ != State::Top) {
            const char* kind = state_ == State::Instrument ? "instrument" : "pattern";
            // Blames the line that opened the block, since the end of the text would not show
            // which block was left open.
            return fail(blockLine_, std::string(kind) + " \"" + blockName_ + "\" has no \"end\"");
        }
        if (pending_.empty()) {
            return fail(0, "no track plays anything");
        }
        return resolveTracks();
    }

private:
    enum class State { Top, Instrument, Pattern };

    struct PendingTrack {
        std::string instrument;
        double start = 0.0;
        std::vector<std::pair<std::string, int>> patterns;  // name, repeat
        int line = 0;
    };

    // Returns false in every case, so a caller can report a fault and give up in one statement.
    // The overload without a line uses the one being read; resolveTracks must pass a line itself,
    // because by then line_ stands at the end of the text.
    bool fail(int line, const std::string& message) {
        error_.line = line;
        error_.message = message;
        return false;
    }
    bool fail(const std::string& message) { return fail(line_, message); }

    // Both bounds are inclusive. The value is stored before the range check, so a failed call can
    // leave an out-of-range number in the Song; that is harmless only because the failure ends the
    // parse.
    bool number(const std::string& text, double& value, double lo, double hi,
                const std::string& what) {
        if (!parseNumber(text, value)) {
            return fail(what + " \"" + text + "\" is not a number");
        }
        if (value < lo || value > hi) {
            std::ostringstream msg;
            msg << what << " " << text << " is outside " << lo << ".." << hi;
            return fail(msg.str());
        }
        return true;
    }

    // Needs at least the keyword in `words`, or the subtraction would wrap round. It must run
    // before a handler reads words[1] and later words, which is why it stands first in the &&
    // chains below.
    bool arity(const std::vector<std::string>& words, size_t lo, size_t hi) {
        size_t args = words.size() - 1;
        if (args < lo || args > hi) {
            std::ostringstream msg;
            msg << "\"" << words[0] << "\" takes ";
            if (lo == hi) {
                msg << lo;
            } else {
                msg << lo << " to " << hi;
            }
            msg << (hi == 1 ? " value" : " values") << ", not " << args;
            return fail(msg.str());
        }
        return true;
    }

    bool topLine(const std::vector<std::string>& words, const std::string& text) {
        const std::string& key = words[0];
        double v = 0.0;
        if (key == "tempo") {
            return arity(words, 1, 1) && number(words[1], song_.tempo, 20, 400, "tempo");
        }
        if (key == "length") {
            return arity(words, 1, 1) && number(words[1], song_.length, 0, 10000, "length");
        }
        if (key == "loop") {
            if (!arity(words, 1, 1)) {
                return false;
            }
            if (words[1] != "on" && words[1] != "off") {
                return fail("loop is \"on\" or \"off\", not \"" + words[1] + "\"");
            }
            song_.loop = words[1] == "on";
            return true;
        }
        if (key == "seed") {
            // The upper bound is the largest uint32_t, so the cast below cannot overflow. A double
            // holds each such integer exactly, and a fractional part is dropped: 7.9 becomes 7.
            if (!arity(words, 1, 1) || !number(words[1], v, 0, 4294967295.0, "seed")) {
                return false;
            }
            song_.seed = static_cast<uint32_t>(v);
            return true;
        }
        if (key == "instrument" || key == "pattern") {
            if (!arity(words, 1, 1)) {
                return false;
            }
            const std::string& name = words[1];
            if (key == "instrument") {
                if (instrumentIndex_.count(name)) {
                    return fail("instrument \"" + name + "\" is defined twice");
                }
                // The size before push_back is the index the new element will get, so the third
                // instrument is stored as 2. Patterns have a map of their own, so an instrument
                // and a pattern may share a name.
                instrumentIndex_[name] = static_cast<int>(song_.instruments.size());
                song_.instruments.push_back(Instrument{});
                song_.instruments.back().name = name;
                song_.instruments.back().line = line_;
                state_ = State::Instrument;
            } else {
                if (patternIndex_.count(name)) {
                    return fail("pattern \"" + name + "\" is defined twice");
                }
                patternIndex_[name] = static_cast<int>(song_.patterns.size());
                song_.patterns.push_back(Pattern{});
                song_.patterns.back().name = name;
                song_.patterns.back().line = line_;
                // A pattern starts again at one beat per note and does not inherit the last length
                // of the pattern before it.
                noteLength_ = 1.0;
                state_ = State::Pattern;
            }
            blockName_ = name;
            blockLine_ = line_;
            return true;
        }
        if (key == "track") {
            return trackLine(text);
        }
        if (key == "end") {
            return fail("\"end\" without an instrument or pattern to close");
        }
        return fail("unknown directive \"" + key + "\"");
    }

    // track NAME [at BEATS]: PATTERN[*N] ...
    bool trackLine(const std::string& text) {
        size_t colon = text.find(':');
        if (colon == std::string::npos) {
            return fail("a track reads \"track INSTRUMENT [at BEATS]: PATTERN ...\"");
        }
        // For "track bass at 8: intro verse*2" the head is "track", "bass", "at", "8" and the body
        // is "intro", "verse*2". The head has two words without a start and four with one; other
        // shapes are refused.
        std::vector<std::string> head = splitWords(text.substr(0, colon));
        std::vector<std::string> body = splitWords(text.substr(colon + 1));
        PendingTrack track;
        track.line = line_;
        if (head.size() == 2) {
            track.instrument = head[1];
        } else if (head.size() == 4 && head[2] == "at") {
            track.instrument = head[1];
            if (!number(head[3], track.start, 0, 10000, "track start")) {
                return false;
            }
        } else {
            return fail("a track reads \"track INSTRUMENT [at BEATS]: PATTERN ...\"");
        }
        if (body.empty()) {
            return fail("track on \"" + track.instrument + "\" plays no pattern");
        }
        for (const std::string& word : body) {
            std::string name = word;
            int repeat = 1;
            size_t star = word.find('*');
            if (star != std::string::npos) {
                name = word.substr(0, star);
                double r = 0.0;
                if (!number(word.substr(star + 1), r, 1, kMaxRepeat, "repeat count")) {
                    return false;
                }
                // number also accepts fractions, so "verse*3/2" arrives here as 1.5 and is
                // refused, while "verse*4/2" counts as 2.
                if (r != std::floor(r)) {
                    return fail("repeat count of \"" + name + "\" must be a whole number");
                }
                repeat = static_cast<int>(r);
            }
            track.patterns.emplace_back(name, repeat);
        }
        pending_.push_back(std::move(track));
        return true;
    }

    bool instrumentLine(const std::vector<std::string>& words) {
        // The open block is the last instrument, because topLine appends it before it changes the
        // state. A setting given twice overwrites the first, except that filters and partials add
        // up, with filters applied in the order they were written.
        Instrument& ins = song_.instruments.back();
        const std::string& key = words[0];
        if (key == "end") {
            // The state changes before the word count is checked; if "end" has extra words, the
            // parse stops anyway.
            state_ = State::Top;
            return arity(words, 0, 0);
        }
        if (key == "wave") {
            if (!arity(words, 1, 1)) {
                return false;
            }
            static const std::map<std::string, Wave> kWaves = {{"sine", Wave::Sine},
                                                               {"square", Wave::Square},
                                                               {"saw", Wave::Saw},
                                                               {"triangle", Wave::Triangle},
                                                               {"noise", Wave::Noise}};
            auto it = kWaves.find(words[1]);
            if (it == kWaves.end()) {
                return fail("unknown wave \"" + words[1] +
                            "\" (sine, square, saw, triangle or noise)");
            }
            ins.wave = it->second;
            return true;
        }
        if (key == "pulse") {
            return arity(words, 1, 1) && number(words[1], ins.pulseWidth, 0.05, 0.95, "pulse");
        }
        if (key == "envelope") {
            Envelope& e = ins.envelope;
            return arity(words, 4, 4) && number(words[1], e.attack, 0, 10, "attack") &&
                   number(words[2], e.decay, 0, 10, "decay") &&
                   number(words[3], e.sustain, 0, 1, "sustain") &&
                   number(words[4], e.release, 0, 10, "release");
        }
        if (key == "gain") {
            return arity(words, 1, 1) && number(words[1], ins.gain, 0, 4, "gain");
        }
        if (key == "gate") {
            return arity(words, 1, 1) && number(words[1], ins.gate, 0.01, 1, "gate");
        }
        if (key == "lowpass" || key == "highpass" || key == "bandpass") {
            // Filled in a local and appended only when each value is good. Without a second value,
            // q keeps the default from Filter.
            Filter f;
            f.kind = key == "lowpass"    ? Filter::Kind::Lowpass
                     : key == "highpass" ? Filter::Kind::Highpass
                                         : Filter::Kind::Bandpass;
            if (!arity(words, 1, 2) || !number(words[1], f.cutoff, 10, 20000, "cutoff")) {
                return false;
            }
            if (words.size() == 3 && !number(words[2], f.q, 0.1, 20, "resonance")) {
                return false;
            }
            ins.filters.push_back(f);
            return true;
        }
        if (key == "vibrato") {
            return arity(words, 2, 2) && number(words[1], ins.vibratoRate, 0, 30, "rate") &&
                   number(words[2], ins.vibratoDepth, 0, 12, "depth");
        }
        if (key == "sweep") {
            return arity(words, 2, 2) && number(words[1], ins.sweepSemitones, -96, 96, "sweep") &&
                   number(words[2], ins.sweepTime, 0.001, 10, "sweep time");
        }
        if (key == "detune") {
            return arity(words, 1, 1) && number(words[1], ins.detuneCents, -100, 100, "detune");
        }
        if (key == "partial") {
            Partial p;
            if (!arity(words, 2, 2) || !number(words[1], p.ratio, 0.125, 16, "ratio") ||
                !number(words[2], p.level, 0, 2, "level")) {
                return false;
            }
            ins.partials.push_back(p);
            return true;
        }
        if (key == "echo") {
            // Feedback stays below 1 so that each repeat is quieter than the one before; echoTail
            // also relies on this, since the logarithm of 1 is zero and would be its divisor.
            return arity(words, 3, 3) && number(words[1], ins.echoTime, 0.01, 2, "echo time") &&
                   number(words[2], ins.echoFeedback, 0, 0.95, "feedback") &&
                   number(words[3], ins.echoMix, 0, 1, "mix");
        }
        return fail("unknown instrument setting \"" + key + "\" in \"" + ins.name + "\"");
    }

    bool patternLine(const std::vector<std::string>& words) {
        if (words[0] == "end") {
            state_ = State::Top;
            return arity(words, 0, 0);
        }
        for (const std::string& word : words) {
            // A bar line must stand alone: "C4|" goes to noteToken as one word and is refused as
            // an unknown note.
            if (word == "|") {
                continue;  // bar lines are for the reader
            }
            if (!noteToken(word)) {
                return false;
            }
        }
        return true;
    }

    // PITCHES[:LENGTH][@VELOCITY]; PITCHES is "r", a chord "C4+E4+G4" or a glide "C4~G4".
    // A length carries on to the following notes of the pattern until another is given.
    bool noteToken(const std::string& word) {
        Pattern& pat = song_.patterns.back();
        std::string body = word;
        double velocity = 1.0;
        size_t at = body.find('@');
        if (at != std::string::npos) {
            if (!number(body.substr(at + 1), velocity, 0, 1, "velocity")) {
                return false;
            }
            body = body.substr(0, at);
        }
        size_t colon = body.find(':');
        if (colon != std::string::npos) {
            if (!number(body.substr(colon + 1), noteLength_, 1.0 / 64, 256, "note length")) {
                return false;
            }
            if (noteLength_ <= 0.0) {
                return fail("note length must be above 0");
            }
            body = body.substr(0, colon);
        }
        Note note;
        note.start = pat.length;
        note.length = noteLength_;
        note.velocity = velocity;
        note.line = line_;
        // The pattern grows before the rest test, so rests take up time though they add no note.
        // "C4:2 r E4" puts notes at beats 0 and 4 and makes the pattern 6 beats long.
        pat.length += noteLength_;
        if (body == "r") {
            return true;
        }
        size_t tilde = body.find('~');
        if (tilde != std::string::npos) {
            double from = 0.0;
            double to = 0.0;
            // Each side must be a single note name, so neither "C4+E4~G4" nor "C4~E4~G4" gets
            // through. A glide therefore always has exactly one entry in pitches.
            if (!pitch(body.substr(0, tilde), from) || !pitch(body.substr(tilde + 1), to)) {
                return false;
            }
            note.pitches.push_back(from);
            note.glide = true;
            note.glideTo = to;
        } else {
            size_t begin = 0;
            // The comparison includes the end of the text so that an empty piece is still checked.
            // "C4+" comes round once more with an empty name and fails, and so does a word such as
            // ":2"; no note is stored without pitches.
            while (begin <= body.size()) {
                size_t plus = body.find('+', begin);
                std::string one = body.substr(
                    begin, plus == std::string::npos ? std::string::npos : plus - begin);
                double midi = 0.0;
                if (!pitch(one, midi)) {
                    return false;
                }
                note.pitches.push_back(midi);
                if (plus == std::string::npos) {
                    break;
                }
                begin = plus + 1;
            }
        }
        pat.notes.push_back(std::move(note));
        return true;
    }

    bool pitch(const std::string& text, double& midi) {
        if (!parseNoteName(text, midi)) {
            return fail("unknown note \"" + text + "\"");
        }
        return true;
    }

    // Runs once all blocks are known. Names become indexes into the Song's vectors, and repeats
    // are written out: if verse is pattern 0 and chorus is 1, "verse*2 chorus" becomes 0, 0, 1.
    bool resolveTracks() {
        for (const PendingTrack& p : pending_) {
            auto ins = instrumentIndex_.find(p.instrument);
            if (ins == instrumentIndex_.end()) {
                return fail(p.line, "track plays unknown instrument \"" + p.instrument + "\"");
            }
            Track track;
            track.instrument = ins->second;
            track.start = p.start;
            track.line = p.line;
            for (const auto& [name, repeat] : p.patterns) {
                auto pat = patternIndex_.find(name);
                if (pat == patternIndex_.end()) {
                    return fail(p.line, "track plays unknown pattern \"" + name + "\"");
                }
                // Only a pattern without any note or rest has length zero; one made of rests alone
                // is accepted and works as a pause.
                if (song_.patterns[pat->second].length <= 0.0) {
                    return fail(p.line, "pattern \"" + name + "\" is empty");
                }
                for (int i = 0; i < repeat; ++i) {
                    track.patterns.push_back(pat->second);
                }
            }
            song_.tracks.push_back(std::move(track));
        }
        return true;
    }

    // Both references belong to the caller and must outlive the parser.
    Song& song_;
    SourceError& error_;
    State state_ = State::Top;
    int line_ = 0;
    std::string blockName_;
    int blockLine_ = 0;
    // Kept here and not in noteToken because the length carries over to later words and later
    // lines of the same pattern.
    double noteLength_ = 1.0;
    // The stored indexes stay right because the vectors they point into only grow at the end while
    // parsing.
    std::map<std::string, int> instrumentIndex_;
    std::map<std::string, int> patternIndex_;
    std::vector<PendingTrack> pending_;
};

}  // namespace

bool parseNoteName(const std::string& text, double& midi) {
    // Semitones above C, in the order of the letters from A, because the index is the letter minus
    // 'A'. Octaves change at C, so A and B hold the large steps.
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.size() < 2 || text.size() > 3 || text[0] < 'A' || text[0] > 'G') {
        return false;
    }
    int semitone = kSteps[text[0] - 'A'];
    size_t pos = 1;
    if (text[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (text[pos] == 'b') {
        --semitone;
        ++pos;
    }
    // The length is tested first, so "C#", which has no digit left, never reads past its end.
    // Exactly one digit must remain, so octaves run from 0 to 9 and "C10" is refused.
    if (pos + 1 != text.size() || text[pos] < '0' || text[pos] > '9') {
        return false;
    }
    int octave = text[pos] - '0';
    // "Bb5" gives 11 - 1 = 10 and 12 * 6 + 10 = 82. An accidental may cross the octave: "Cb4" is
    // 60 - 1 = 59, the same as "B3".
    midi = 12.0 * (octave + 1) + semitone;
    return true;
}

bool parseSource(const std::string& text, const std::string& soundName, Song& out,
                 SourceError& error) {
    // Clears what an earlier call may have left in the caller's objects. The parser is also new
    // for each call, since run does not reset its own state.
    out = Song{};
    out.name = soundName;
    error = SourceError{};
    Parser parser(out, error);
    return parser.run(text);
}

std::string describe(const std::string& soundName, const SourceError& error) {
    std::ostringstream msg;
    msg << soundName;
    if (error.line > 0) {
        msg << " line " << error.line;
    }
    msg << ": " << error.message;
    return msg.str();
}

}  // namespace soundgen
