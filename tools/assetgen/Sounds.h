// The table of generated sounds, synthesised from envelopes, partials and seeded noise.
// Add a sound by adding an entry to SoundTable().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// Mono samples in -1..1 at a given rate.
struct Signal {
    int rate = 22050;
    std::vector<double> samples;
    bool wrap = false;  // notes running past the end continue at the start (seamless loops)

    explicit Signal(double seconds, int sampleRate = 22050, bool loop = false);
    double Seconds() const { return static_cast<double>(samples.size()) / rate; }
    // Adds v at time t (seconds), wrapping or dropping what falls outside.
    void Add(std::size_t index, double v);
    std::size_t Index(double t) const { return static_cast<std::size_t>(t * rate + 0.5); }
};

struct Sound {
    std::string path;  // resource path; the file is "<path>.wav"
    double seconds = 0;
    bool loop = false;
    std::string use;  // what the game plays it for, for the manifest
    double peak = 0.7;  // loudest sample after normalising
    int rate = 44100;   // effects at 44.1 kHz keep their bright bells clean; the music needs less
    std::function<void(Signal&)> make;
};

std::vector<Sound> SoundTable();

// 16-bit PCM mono WAV of the signal, normalised to the sound's peak.
std::vector<std::uint8_t> EncodeWav(const Signal& signal, double peak);

} // namespace assetgen
