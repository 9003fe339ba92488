#include "tools/democontent/Synth.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace democontent {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDrumRate = 16574.0; // C-3 on a PAL Amiga

// Signed 8-bit samples from a signal in -1..1, scaled so that its peak
// reaches 120, with an even length.
std::vector<int8_t> Quantize(const std::vector<double> &signal)
{
    double peak = 1e-9;
    for (double value : signal)
        peak = std::max(peak, std::fabs(value));
    std::vector<int8_t> data;
    for (double value : signal)
        data.push_back(static_cast<int8_t>(std::lround(value / peak * 120.0)));
    if (data.size() % 2 != 0)
        data.push_back(0);
    return data;
}

// A repeatable noise source.
class Noise {
public:
    double Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return double(state_ >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t state_ = 12345;
};

// seconds of a one-shot drum; the first two bytes stay silent, as
// ProTracker expects of a sample that does not loop.
ModSample Drum(const char *name, double seconds, uint8_t volume, const std::function<double(double)> &voice)
{
    std::vector<double> signal(2, 0.0);
    for (int i = 0; i < int(seconds * kDrumRate); ++i)
        signal.push_back(voice(double(i) / kDrumRate));
    ModSample sample;
    sample.name = name;
    sample.data = Quantize(signal);
    sample.data[0] = sample.data[1] = 0;
    sample.volume = volume;
    return sample;
}

// One looped cycle of length samples from a sum of harmonics.
ModSample Wave(const char *name, int length, uint8_t volume, const std::function<double(int)> &harmonic,
               int harmonics)
{
    std::vector<double> signal;
    for (int i = 0; i < length; ++i) {
        double phase = kTwoPi * double(i) / double(length);
        double value = 0;
        for (int n = 1; n <= harmonics; ++n)
            value += harmonic(n) * std::sin(double(n) * phase);
        signal.push_back(value);
    }
    ModSample sample;
    sample.name = name;
    sample.data = Quantize(signal);
    sample.volume = volume;
    sample.loopStart = 0;
    sample.loopLength = sample.data.size();
    return sample;
}

} // namespace

ModSample KickDrum()
{
    double phase = 0;
    return Drum("kick", 0.32, 64, [phase](double t) mutable {
        double frequency = 45.0 + 120.0 * std::exp(-t / 0.03);
        phase += kTwoPi * frequency / kDrumRate;
        double click = t < 0.004 ? 0.6 * (1.0 - t / 0.004) : 0.0;
        return std::sin(phase) * std::exp(-t / 0.12) + click;
    });
}

ModSample SnareDrum()
{
    Noise noise;
    double low = 0;
    return Drum("snare", 0.24, 52, [noise, low](double t) mutable {
        low += 0.6 * (noise.Next() - low); // soften the hiss a little
        double tone = std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.035);
        return 0.8 * low * std::exp(-t / 0.06) + 0.7 * tone;
    });
}

ModSample HiHat()
{
    Noise noise;
    double previous = 0;
    return Drum("hihat", 0.07, 30, [noise, previous](double t) mutable {
        double next = noise.Next();
        double high = next - previous; // only the top of the spectrum
        previous = next;
        return high * std::exp(-t / 0.018);
    });
}

ModSample BassWave()
{
    return Wave("bass", 64, 40, [](int n) { return 1.0 / double(n) * std::exp(-double(n) / 6.0); }, 12);
}

ModSample ChordWave()
{
    return Wave("chord", 32, 28, [](int n) { return n % 2 == 1 ? 1.0 / double(n) : 0.0; }, 9);
}

ModSample LeadWave()
{
    // A pulse a quarter of the cycle wide, without the harmonics that
    // would alias at the higher notes.
    return Wave("lead", 32, 42, [](int n) { return std::sin(kTwoPi * 0.125 * double(n)) / double(n); }, 10);
}

} // namespace democontent
