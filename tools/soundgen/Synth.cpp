/*
 * Renders a Song offline into one mono buffer. The tracks are first flattened into voices grouped
 * by instrument, which also fixes how long the buffer must be. Each instrument then adds its
 * voices to a bus of its own, where its filters and then its echo run once over the sum, before
 * the bus joins the mix. Last, a loop folds its tail back onto its start, while a one-shot is
 * trimmed and faded. Samples are not clipped to -1..1 at any stage.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace soundgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinAttack = 0.002;  // seconds; anything shorter clicks
constexpr double kMinRelease = 0.004;
constexpr double kMaxEchoTail = 6.0;  // seconds of echo rendered after the last note
constexpr double kSilence = 1e-4;     // relative level at which a tail counts as gone
constexpr double kEndFade = 0.005;    // seconds of fade at the very end of a one-shot

// Small deterministic noise source, so a seed renders the same file on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The largest state, 4294967295, divides to 2, so the result lies within -1..1.
        return static_cast<double>(state_) / 2147483647.5 - 1.0;
    }

private:
    uint32_t state_;
};

// Smooths the jump of a saw or square over one sample so that high notes do not alias.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double oscillator(Wave wave, double phase, double dt, double pulseWidth, Noise& noise) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(2.0 * kPi * phase);
        case Wave::Saw:
            return 2.0 * phase - 1.0 - polyBlep(phase, dt);
        case Wave::Square: {
            double v = phase < pulseWidth ? 1.0 : -1.0;
            v += polyBlep(phase, dt);
            // Shifts the phase so that the falling edge lies at 0, where polyBlep expects a jump.
            // Adding 1 keeps the argument of fmod from going negative.
            v -= polyBlep(std::fmod(phase + 1.0 - pulseWidth, 1.0), dt);
            // At width 0.25 the wave is 1 for a quarter and -1 for the rest, a mean of -0.5, which
            // is taken off here.
            return v - (2.0 * pulseWidth - 1.0);  // a narrow pulse would otherwise carry DC
        }
        case Wave::Triangle:
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::Noise:
            return noise.next();
    }
    return 0.0;
}

// Level of the envelope `t` seconds into a note held for `hold` seconds.
double envelopeAt(const Envelope& e, double t, double hold) {
    auto held = [&e](double s) {
        double attack = std::max(e.attack, kMinAttack);
        if (s < attack) {
            return s / attack;
        }
        if (e.decay <= 0.0) {
            return e.sustain;
        }
        // After `decay` seconds exp(-5), about 0.7%, of the way down to the sustain level is left.
        return e.sustain + (1.0 - e.sustain) * std::exp(-5.0 * (s - attack) / e.decay);
    };
    if (t < hold) {
        return held(t);
    }
    double release = std::max(e.release, kMinRelease);
    double r = (t - hold) / release;
    if (r >= 1.0) {
        return 0.0;
    }
    // Starts from the level actually reached, so a note let go halfway through its attack falls
    // from 0.5 without a jump. The factor (1 - r) brings it to exactly zero at the point where
    // renderVoice stops.
    return held(hold) * (1.0 - r) * std::exp(-3.0 * r);
}

// RBJ biquad, run in place over a bus.
void applyFilter(std::vector<float>& bus, const Filter& f, int rate) {
    // Keeps the cutoff below half the sample rate, so that sin(w0), and with it alpha, stays
    // positive.
    double cutoff = std::min(f.cutoff, 0.45 * rate);
    double w0 = 2.0 * kPi * cutoff / rate;
    double alpha = std::sin(w0) / (2.0 * f.q);
    double cw = std::cos(w0);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (f.kind) {
        case Filter::Kind::Lowpass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = b0;
            break;
        case Filter::Kind::Highpass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = b0;
            break;
        case Filter::Kind::Bandpass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
    }
    double a0 = 1.0 + alpha;
    double a1 = -2.0 * cw;
    double a2 = 1.0 - alpha;
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& s : bus) {
        double x = s;
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        s = static_cast<float>(y);
    }
}

void applyEcho(std::vector<float>& bus, const Instrument& ins, int rate) {
    size_t delay = std::max<size_t>(1, static_cast<size_t>(std::lround(ins.echoTime * rate)));
    std::vector<float> line(delay, 0.0f);
    size_t pos = 0;
    for (float& s : bus) {
        float delayed = line[pos];
        // The slot still holds what was written `delay` samples ago, so it is read before it is
        // replaced. The line must be fed before `s` changes, or the mixed echo would enter the
        // feedback as well.
        line[pos] = static_cast<float>(s + ins.echoFeedback * delayed);
        s = static_cast<float>(s + ins.echoMix * delayed);
        pos = (pos + 1) % delay;
    }
}

double echoTail(const Instrument& ins) {
    if (ins.echoTime <= 0.0 || ins.echoMix <= 0.0) {
        return 0.0;
    }
    // Solves feedback^n = kSilence: feedback 0.5 needs about 13.3 repeats, so an echo time of 0.25
    // s gives a tail of about 3.6 s.
    double repeats = ins.echoFeedback > 0.0 ? std::log(kSilence) / std::log(ins.echoFeedback) : 1.0;
    return std::min(kMaxEchoTail, ins.echoTime * (repeats + 1.0));
}

struct Voice {
    double start;  // seconds
    double hold;   // seconds before the release begins
    double from;   // MIDI
    double to;     // MIDI; equal to `from` unless gliding
    double velocity;
    uint32_t seed;
};

void renderVoice(std::vector<float>& bus, const Instrument& ins, const Voice& v, int rate) {
    double release = std::max(ins.envelope.release, kMinRelease);
    size_t first = static_cast<size_t>(std::lround(v.start * rate));
    size_t count = static_cast<size_t>(std::ceil((v.hold + release) * rate));
    double nyquist = 0.45 * rate;
    double detune = std::pow(2.0, ins.detuneCents / 1200.0);
    Noise noise(v.seed);
    double phase = 0.0;
    double phase2 = 0.25;  // the detuned twin starts offset so the pair does not cancel
    std::vector<double> partialPhase(ins.partials.size(), 0.0);
    double amp = ins.gain * v.velocity;
    for (size_t i = 0; i < count && first + i < bus.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double env = envelopeAt(ins.envelope, t, v.hold);
        double midi = v.from;
        if (v.to != v.from && v.hold > 0.0) {
            // The glide is even in semitones, arrives when the hold ends, and stays on its target
            // through the release.
            midi += (v.to - v.from) * std::min(1.0, t / v.hold);
        }
        if (ins.sweepSemitones != 0.0) {
            midi += ins.sweepSemitones * std::exp(-4.0 * t / ins.sweepTime);
        }
        if (ins.vibratoDepth > 0.0) {
            midi += ins.vibratoDepth * std::sin(2.0 * kPi * ins.vibratoRate * t);
        }
        double freq = std::min(midiToHz(midi), nyquist);
        double dt = freq / rate;
        double s = oscillator(ins.wave, phase, dt, ins.pulseWidth, noise);
        if (ins.detuneCents != 0.0) {
            double dt2 = std::min(freq * detune, nyquist) / rate;
            // Halving keeps the pair within the range of one oscillator.
            s = 0.5 * (s + oscillator(ins.wave, phase2, dt2, ins.pulseWidth, noise));
            phase2 = std::fmod(phase2 + dt2, 1.0);
        }
        for (size_t p = 0; p < ins.partials.size(); ++p) {
            double pf = freq * ins.partials[p].ratio;
            if (pf < nyquist) {
                s += ins.partials[p].level * std::sin(2.0 * kPi * partialPhase[p]);
            }
            // Advances even while the partial is muted for being too high, so it stays in step if
            // a falling pitch brings it back.
            partialPhase[p] = std::fmod(partialPhase[p] + pf / rate, 1.0);
        }
        // Adding up steps keeps the wave continuous while glide, sweep or vibrato changes the
        // frequency; computing the phase from `t` and the current frequency would make it jump.
        phase = std::fmod(phase + dt, 1.0);
        bus[first + i] += static_cast<float>(amp * env * s);
    }
}

// Every voice the tracks play, with the end of the last one in seconds.
std::vector<std::vector<Voice>> collectVoices(const Song& song, double& lastEnd, double& lastBeat) {
    std::vector<std::vector<Voice>> voices(song.instruments.size());
    double spb = song.secondsPerBeat();
    uint32_t seed = song.seed;
    lastEnd = 0.0;
    lastBeat = 0.0;
    for (const Track& track : song.tracks) {
        const Instrument& ins = song.instruments[track.instrument];
        double release = std::max(ins.envelope.release, kMinRelease);
        double cursor = track.start;
        for (int p : track.patterns) {
            const Pattern& pat = song.patterns[p];
            for (const Note& note : pat.notes) {
                for (double pitch : note.pitches) {
                    Voice v;
                    v.start = (cursor + note.start) * spb;
                    v.hold = note.length * spb * ins.gate;
                    v.from = pitch;
                    v.to = note.glide ? note.glideTo : pitch;
                    v.velocity = note.velocity;
                    // Each pitch of a chord is a voice with its own seed, so noise voices differ
                    // from each other yet repeat from one render to the next.
                    v.seed = ++seed;
                    voices[track.instrument].push_back(v);
                    lastEnd = std::max(lastEnd, v.start + v.hold + release + echoTail(ins));
                }
            }
            // Uses the full pattern length, so closing rests delay the next pattern and also count
            // towards lastBeat, the default loop length.
            cursor += pat.length;
        }
        lastBeat = std::max(lastBeat, cursor);
    }
    return voices;
}

}  // namespace

double midiToHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

std::vector<float> render(const Song& song, int rate) {
    double lastEnd = 0.0;
    double lastBeat = 0.0;
    std::vector<std::vector<Voice>> voices = collectVoices(song, lastEnd, lastBeat);
    // The extra sample keeps the buffer from being empty when the song has no notes.
    size_t total = static_cast<size_t>(std::ceil(lastEnd * rate)) + 1;
    std::vector<float> mix(total, 0.0f);
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        if (voices[i].empty()) {
            continue;
        }
        const Instrument& ins = song.instruments[i];
        std::vector<float> bus(total, 0.0f);
        for (const Voice& v : voices[i]) {
            renderVoice(bus, ins, v, rate);
        }
        for (const Filter& f : ins.filters) {
            applyFilter(bus, f, rate);
        }
        if (ins.echoTime > 0.0 && ins.echoMix > 0.0) {
            applyEcho(bus, ins, rate);
        }
        for (size_t s = 0; s < total; ++s) {
            mix[s] += bus[s];
        }
    }

    if (song.loop) {
        double beats = song.length > 0.0 ? song.length : lastBeat;
        size_t length = static_cast<size_t>(std::lround(beats * song.secondsPerBeat() * rate));
        length = std::max<size_t>(length, 1);
        std::vector<float> looped(length, 0.0f);
        for (size_t s = 0; s < mix.size(); ++s) {
            // With a loop of 1000 samples, sample 1003 is added to sample 3; tails longer than the
            // loop wrap more than once.
            looped[s % length] += mix[s];
        }
        return looped;
    }

    // A one-shot ends where its tail has died away (or at its given length), with a short
    // fade so the last sample does not click.
    float peak = 0.0f;
    for (float s : mix) {
        peak = std::max(peak, std::fabs(s));
    }
    size_t end = mix.size();
    // In a silent mix the peak is 0 and each sample passes this test, so `end` reaches 0 and the
    // resize below keeps one sample.
    while (end > 0 && std::fabs(mix[end - 1]) <= peak * kSilence) {
        --end;
    }
    if (song.length > 0.0) {
        // A given length can only shorten a one-shot; it does not pad it with silence.
        end = std::min(
            end, static_cast<size_t>(std::lround(song.length * song.secondsPerBeat() * rate)));
    }
    mix.resize(std::max<size_t>(end, 1));
    size_t fade = std::min(mix.size(), static_cast<size_t>(kEndFade * rate));
    for (size_t i = 0; i < fade; ++i) {
        // Counts back from the end, so the last sample is multiplied by 0 and earlier ones by
        // steadily more.
        mix[mix.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    return mix;
}

}  // namespace soundgen
