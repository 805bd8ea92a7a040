#include "tools/assetgen/Sounds.h"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

constexpr double kTau = 6.283185307179586;

double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Deterministic white noise.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    double Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

// Attack then exponential decay; `decay` is the time to fall to about 1/e.
double Pluck(double t, double attack, double decay) {
    if (t < 0) return 0;
    const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    return a * std::exp(-t / decay);
}

// Attack, hold, release with raised-cosine edges, so pads swell in and out smoothly.
double Swell(double t, double length, double attack, double release) {
    if (t < 0 || t > length + release) return 0;
    if (t < attack) return 0.5 - 0.5 * std::cos(kTau * 0.5 * t / attack);
    if (t <= length) return 1;
    return 0.5 + 0.5 * std::cos(kTau * 0.5 * (t - length) / release);
}

// A plucked tone: a few harmonics, the higher ones dying sooner.
void AddPluck(Signal& s, double at, double freq, double amp, double decay, int harmonics = 5, double bright = 0.6) {
    const double length = decay * 7;
    const std::size_t start = s.Index(at);
    const std::size_t n = s.Index(length);
    std::vector<double> weight(static_cast<std::size_t>(harmonics));
    for (int k = 1; k <= harmonics; ++k) weight[static_cast<std::size_t>(k - 1)] = std::pow(bright, k - 1) / k;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        double v = 0;
        for (int k = 1; k <= harmonics; ++k) {
            v += weight[static_cast<std::size_t>(k - 1)] * std::sin(kTau * freq * k * t) *
                 Pluck(t, 0.004, decay / (1 + 0.5 * (k - 1)));
        }
        s.Add(start + i, amp * v);
    }
}

// A bell: frequency modulation whose depth fades, giving a bright strike and a pure tail.
void AddBell(Signal& s, double at, double freq, double amp, double decay, double ratio = 3.5) {
    const double length = decay * 6;
    const std::size_t start = s.Index(at);
    const std::size_t n = s.Index(length);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double index = 2.2 * std::exp(-t / (decay * 0.3));
        const double v = std::sin(kTau * freq * t + index * std::sin(kTau * freq * ratio * t));
        s.Add(start + i, amp * v * Pluck(t, 0.002, decay));
    }
}

// A metallic ping with inharmonic partials, like a struck coin.
void AddPing(Signal& s, double at, double freq, double amp, double decay) {
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    const double weights[] = {1.0, 0.5, 0.25, 0.12};
    const std::size_t start = s.Index(at);
    const std::size_t n = s.Index(decay * 6);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        double v = 0;
        for (int k = 0; k < 4; ++k) v += weights[k] * std::sin(kTau * freq * ratios[k] * t) * Pluck(t, 0.001, decay / (1 + k));
        s.Add(start + i, amp * v);
    }
}

// A sine whose pitch glides exponentially from f0 to f1 over `glide` seconds.
void AddGlide(Signal& s, double at, double f0, double f1, double glide, double amp, double attack, double decay) {
    const std::size_t start = s.Index(at);
    const std::size_t n = s.Index(decay * 7);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double f = f0 * std::pow(f1 / f0, std::min(1.0, t / glide));
        phase += kTau * f / s.rate;
        s.Add(start + i, amp * std::sin(phase) * Pluck(t, attack, decay));
    }
}

// A soft pad voice: detuned, gently rounded partials that swell in and out.
void AddPad(Signal& s, double at, double length, double freq, double amp) {
    const double attack = 0.5, release = 0.9;
    const std::size_t start = s.Index(at);
    const std::size_t n = s.Index(length + release);
    const double detune[] = {-0.004, 0.0, 0.0045};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        double v = 0;
        for (double d : detune) {
            const double f = freq * (1 + d);
            v += std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t) + 0.1 * std::sin(kTau * 3 * f * t);
        }
        const double tremolo = 1 + 0.08 * std::sin(kTau * 0.5 * t);
        s.Add(start + i, amp * v / 3 * tremolo * Swell(t, length, attack, release));
    }
}

// Filtered noise: `cutoff(t)` in Hz steers a two-pole low-pass; `env(t)` shapes it.
template <class Cutoff, class Env>
void AddNoise(Signal& s, double at, double length, std::uint32_t seed, double amp, Cutoff cutoff, Env env,
              bool bandPass = false) {
    Noise noise(seed);
    const std::size_t start = s.Index(at);
    const std::size_t n = s.Index(length);
    double a = 0, b = 0, slow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double k = 1 - std::exp(-kTau * cutoff(t) / s.rate);
        a += k * (noise.Next() - a);
        b += k * (a - b);
        double v = b;
        if (bandPass) {
            slow += (1 - std::exp(-kTau * cutoff(t) * 0.35 / s.rate)) * (b - slow);
            v = b - slow;
        }
        s.Add(start + i, amp * v * env(t));
    }
}

// --- the effects -------------------------------------------------------------------------

void MergePop(Signal& s) {
    AddGlide(s, 0.0, 380, 900, 0.05, 0.9, 0.003, 0.05);
    AddPluck(s, 0.018, Note(88), 0.28, 0.06, 3, 0.4);  // E6 sparkle
    AddNoise(s, 0.0, 0.03, 0x0202, 0.25, [](double) { return 3000.0; },
             [](double t) { return Pluck(t, 0.001, 0.006); });
}

void WinJingle(Signal& s) {
    const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) AddBell(s, 0.09 * i, Note(notes[i]), 0.32, 0.35);
    AddPluck(s, 0.36, Note(88), 0.18, 0.25);
    for (int m : {60, 64, 67}) AddPad(s, 0.3, 0.35, Note(m), 0.12);
}

void LevelUp(Signal& s) {
    const int notes[] = {67, 71, 74, 79, 83};  // G4 B4 D5 G5 B5: pops of rising pitch
    for (int i = 0; i < 5; ++i) {
        const double f = Note(notes[i]);
        AddGlide(s, 0.07 * i, f * 0.7, f, 0.03, 0.4, 0.003, 0.06);
        AddPluck(s, 0.07 * i, f, 0.22, 0.1, 4);
    }
    AddBell(s, 0.37, Note(86), 0.3, 0.3);
    AddBell(s, 0.37, Note(91), 0.16, 0.25);
}

void LoseTones(Signal& s) {
    const int notes[] = {67, 63, 60};  // G4 Eb4 C4, falling
    for (int i = 0; i < 3; ++i) AddPluck(s, 0.17 * i, Note(notes[i]), 0.42, 0.16, 4, 0.35);
    // A last low note that sags in pitch, with a slow wobble.
    const std::size_t start = s.Index(0.52);
    const std::size_t n = s.Index(0.55);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double f = Note(55) * (1 - 0.05 * t / 0.55) * (1 + 0.012 * std::sin(kTau * 6 * t));
        phase += kTau * f / s.rate;
        const double v = std::sin(phase) + 0.25 * std::sin(2 * phase);
        s.Add(start + i, 0.38 * v * Swell(t, 0.3, 0.02, 0.25));
    }
}

void RewardChime(Signal& s) {
    // A warm chord under a run of glittering bells.
    for (int m : {64, 68, 71}) AddPad(s, 0.0, 0.3, Note(m), 0.1);
    const int run[] = {88, 92, 95, 100, 95, 100, 104};  // E6 G#6 B6 E7 ...
    const double at[] = {0.0, 0.06, 0.12, 0.18, 0.3, 0.36, 0.44};
    for (int i = 0; i < 7; ++i) AddBell(s, at[i], Note(run[i]), i < 4 ? 0.22 : 0.14, 0.22, 2.0);
    AddNoise(s, 0.0, 0.6, 0x0606, 0.06, [](double) { return 9000.0; },
             [](double t) { return Pluck(t, 0.02, 0.18); });
}

void CoinCredit(Signal& s) {
    // A short whoosh as the amount flies to the balance, then two coin pings.
    AddNoise(s, 0.0, 0.2, 0x0707, 0.5, [](double t) { return 800.0 + 9000.0 * t / 0.2; },
             [](double t) { return Swell(t, 0.08, 0.07, 0.1); }, true);
    AddPing(s, 0.16, Note(83), 0.32, 0.09);  // B5
    AddPing(s, 0.24, Note(88), 0.36, 0.16);  // E6
}

void BigMerge(Signal& s) {
    // A boom: a sinking low thump and a burst of darkening noise...
    AddGlide(s, 0.0, 110, 38, 0.35, 0.95, 0.002, 0.22);
    AddNoise(s, 0.0, 1.0, 0x0808, 1.3, [](double t) { return 2500.0 * std::exp(-t / 0.12) + 120.0; },
             [](double t) { return Pluck(t, 0.002, 0.18); });
    // ...then a bright rising chime for the 2048.
    const int notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
    for (int i = 0; i < 4; ++i) AddBell(s, 0.35 + 0.08 * i, Note(notes[i]), 0.2, 0.3);
}

// A gentle 16 s loop at 120 bpm: eight bars of C G Am F / C G F G, soft pad, plucked
// arpeggio in eighths, a round bass and a whisper of shaker on the off-beats. Every note
// runs round the loop's end into its start, so the loop has no seam.
void Music(Signal& s) {
    const double beat = 0.5, bar = 4 * beat;
    struct Chord {
        int root;
        int tones[3];
    };
    const Chord bars[8] = {{48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}},
                           {48, {60, 64, 67}}, {43, {59, 62, 67}}, {41, {57, 60, 65}}, {43, {59, 62, 65}}};
    for (int b = 0; b < 8; ++b) {
        const double t0 = b * bar;
        const Chord& c = bars[b];
        for (int m : c.tones) AddPad(s, t0, bar - 0.3, Note(m), 0.075);
        AddPluck(s, t0, Note(c.root), 0.22, 0.4, 3, 0.35);
        AddPluck(s, t0 + 2 * beat, Note(c.root + 7), 0.15, 0.35, 3, 0.35);
        // Up the chord and back down, an octave above the pad.
        const int pattern[8] = {0, 1, 2, 3, 2, 1, 0, 1};
        for (int e = 0; e < 8; ++e) {
            const int step = pattern[e];
            const int midi = step == 3 ? c.tones[0] + 24 : c.tones[step] + 12;
            const double accent = (e % 2 == 0) ? 1.0 : 0.75;
            AddPluck(s, t0 + e * beat / 2, Note(midi), 0.1 * accent, 0.22, 4, 0.5);
        }
        for (int k = 0; k < 4; ++k) {
            AddNoise(s, t0 + k * beat + beat / 2, 0.08, 0x5000u + static_cast<std::uint32_t>(b * 4 + k), 0.05,
                     [](double) { return 7000.0; }, [](double t) { return Pluck(t, 0.003, 0.02); }, true);
        }
    }
}

} // namespace

Signal::Signal(double seconds, int sampleRate, bool loop)
    : rate(sampleRate), samples(static_cast<std::size_t>(seconds * sampleRate + 0.5), 0.0), wrap(loop) {}

void Signal::Add(std::size_t index, double v) {
    if (samples.empty()) return;
    if (index >= samples.size()) {
        if (!wrap) return;
        index %= samples.size();
    }
    samples[index] += v;
}

std::vector<Sound> SoundTable() {
    return {
        {"Audio/02", 0.3, false, "merge: a bubbly pop rising in pitch", 0.7, 44100, MergePop},
        {"Audio/03", 1.2, false, "win view: a rising C major bell arpeggio", 0.7, 44100, WinJingle},
        {"Audio/04", 1.0, false, "level up: quick pops of rising pitch and a bright chime", 0.7, 44100, LevelUp},
        {"Audio/05", 1.2, false, "lose view: three falling tones and a sagging low note", 0.65, 44100, LoseTones},
        {"Audio/06", 1.0, false, "red packet and lucky draw dialogs: a glittering reward chime", 0.65, 44100, RewardChime},
        {"Audio/07", 0.8, false, "money credited: a whoosh and two coin pings", 0.7, 44100, CoinCredit},
        {"Audio/08", 1.6, false, "a 2048 is made: a boom and a rising chime", 0.8, 44100, BigMerge},
        {"Audio/bgm", 16.0, true, "background music, a seamless 16 s loop", 0.5, 22050, Music},
    };
}

std::vector<std::uint8_t> EncodeWav(const Signal& signal, double peak) {
    double loudest = 0;
    for (double v : signal.samples) loudest = std::max(loudest, std::fabs(v));
    const double gain = loudest > 0 ? peak / loudest : 0.0;

    const std::uint32_t frames = static_cast<std::uint32_t>(signal.samples.size());
    const std::uint32_t dataBytes = frames * 2;
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<std::uint32_t>(signal.rate), 4);
    put(static_cast<std::uint32_t>(signal.rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    const std::size_t n = signal.samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        double v = signal.samples[i] * gain;
        // Effects fade out over their last 10 ms so they never end on a click.
        if (!signal.wrap && n - i < static_cast<std::size_t>(signal.rate / 100)) {
            v *= static_cast<double>(n - i) / (signal.rate / 100.0);
        }
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put(static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))), 2);
    }
    return out;
}

} // namespace assetgen
