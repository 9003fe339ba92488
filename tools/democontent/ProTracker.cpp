/*
 * NotePeriod turns note text into Amiga periods. EncodeMod writes a module in a fixed order: the
 * 20-byte title, 31 sample headers, the song length and 128 order slots, "M.K.", every pattern row
 * by row, and finally each sample's bytes. Sample lengths and loops are stored in 16-bit words, so
 * byte counts are halved on the way out.
 */
#include "tools/democontent/ProTracker.h"

#include <algorithm>
#include <cstring>

namespace democontent {
namespace {

// ProTracker's periods for finetune 0, octaves 1 to 3.
constexpr uint16_t kPeriods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};

// Writes exactly width bytes: longer text is cut and shorter text is padded with zeros.
void PutText(std::vector<uint8_t> &out, const std::string &text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Writes the low 16 bits, high byte first.
void PutWord(std::vector<uint8_t> &out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

} // namespace

uint16_t NotePeriod(const char *note)
{
    // Two characters per semitone. For example, "C#2" matches semitone 1, and octave '2' selects
    // row 1, which gives period 404.
    static const char kNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (note == nullptr || std::strlen(note) != 3 || note[2] < '1' || note[2] > '3')
        return 0;
    for (int semitone = 0; semitone < 12; ++semitone)
        if (note[0] == kNames[2 * semitone] && note[1] == kNames[2 * semitone + 1])
            return kPeriods[note[2] - '1'][semitone];
    return 0;
}

std::vector<uint8_t> EncodeMod(const Module &module)
{
    std::vector<uint8_t> out;
    PutText(out, module.title, 20);
    for (int slot = 0; slot < kModSampleSlots; ++slot) {
        ModSample empty;
        // Slots beyond the given samples are written from a default sample: no name, length 0,
        // volume 64 and a loop length of one word.
        const ModSample &sample = static_cast<size_t>(slot) < module.samples.size() ? module.samples[slot] : empty;
        PutText(out, sample.name, 22);
        // The length is in words: 1000 bytes are stored as 500.
        PutWord(out, sample.data.size() / 2);
        out.push_back(0); // finetune
        out.push_back(sample.volume);
        PutWord(out, sample.loopStart / 2);
        PutWord(out, sample.loopLength > 0 ? sample.loopLength / 2 : 1); // 1 word: no loop
    }
    // The song length byte is followed by a fixed 127.
    out.push_back(static_cast<uint8_t>(module.orders.size()));
    out.push_back(127);
    for (size_t i = 0; i < 128; ++i)
        out.push_back(i < module.orders.size() ? module.orders[i] : 0);
    PutText(out, "M.K.", 4);
    for (const ModPattern &pattern : module.patterns)
        for (const auto &row : pattern)
            for (const ModCell &cell : row) {
                // Example: sample 17 (0x11) with period 428 (0x1AC) packs to 0x11, 0xAC, then 0x10
                // or'ed with the effect nibble, then the parameter.
                out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | ((cell.period >> 8) & 0x0F)));
                out.push_back(static_cast<uint8_t>(cell.period));
                out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)));
                out.push_back(cell.parameter);
            }
    // Sample bodies follow the patterns in the same order as their headers; empty slots add no
    // bytes.
    for (const ModSample &sample : module.samples)
        for (int8_t value : sample.data)
            out.push_back(static_cast<uint8_t>(value));
    return out;
}

} // namespace democontent
