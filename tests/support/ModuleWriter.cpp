/*
 * Writes a ProTracker "M.K." module in this order: a 20-byte title, 31 sample headers, the song
 * length, a 128-entry order table, the patterns, and finally the single sample's data. Every
 * pattern is 64 rows of four 4-byte cells. Pattern content comes from fixed note placement plus
 * any effects matching a cell.
 */
#include "support/ModuleWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void PutBigEndian16(std::vector<uint8_t> &out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The text is truncated or zero-padded to exactly width bytes.
void PutText(std::vector<uint8_t> &out, const std::string &text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

constexpr unsigned kSampleWords = 16; // 32 bytes: one period of the square wave

} // namespace

// Orders 0 to orderCount-1 each play the pattern with the same number, and no effects are added.
std::vector<uint8_t> MakeTestModule(int orderCount)
{
    std::vector<int> orderList;
    for (int order = 0; order < orderCount; ++order)
        orderList.push_back(order);
    return MakeTestModule(orderList, {});
}

std::vector<uint8_t> MakeTestModule(const std::vector<int> &orderList, const std::vector<ModuleEffect> &effects)
{
    std::vector<uint8_t> out;
    PutText(out, "veltra test", 20);
    for (int sample = 1; sample <= 31; ++sample) {
        PutText(out, sample == 1 ? "square" : "", 22);
        PutBigEndian16(out, sample == 1 ? kSampleWords : 0); // length in words
        out.push_back(0);                                      // finetune
        out.push_back(sample == 1 ? 48 : 0);                   // volume
        PutBigEndian16(out, 0);                                // loop start
        PutBigEndian16(out, sample == 1 ? kSampleWords : 1);   // loop length (1 = none)
    }
    out.push_back(static_cast<uint8_t>(orderList.size()));
    out.push_back(127);
    int patternCount = 0;
    for (int order = 0; order < 128; ++order) {
        const int pattern = order < int(orderList.size()) ? orderList[size_t(order)] : 0;
        out.push_back(static_cast<uint8_t>(pattern));
        // patternCount is one more than the highest pattern number in the table, and unused
        // entries count as 0. With orderList {2,0}, patterns 0, 1 and 2 are all written even
        // though pattern 1 is never played.
        patternCount = std::max(patternCount, pattern + 1);
    }
    PutText(out, "M.K.", 4);
    const unsigned periods[] = {428, 381, 339, 320}; // C, D, E, F
    for (int pattern = 0; pattern < patternCount; ++pattern) {
        for (int row = 0; row < kTestModuleRowsPerPattern; ++row) {
            for (int channel = 0; channel < 4; ++channel) {
                // Notes fall on every fourth row, and the channel rotates with both row group and
                // pattern. Pattern 0 puts row 0 on channel 0 and row 4 on channel 1, while pattern
                // 1 starts row 0 on channel 1.
                bool note = row % 4 == 0 && channel == (row / 4 + pattern) % 4;
                // The four periods repeat every 16 rows.
                unsigned period = note ? periods[(row / 4) % 4] : 0;
                unsigned sample = note ? 1 : 0;
                unsigned command = 0, parameter = 0;
                // When several effects match the same cell, the last one in the list wins.
                for (const ModuleEffect &effect : effects)
                    if (effect.pattern == pattern && effect.row == row && effect.channel == channel) {
                        command = effect.command;
                        parameter = effect.parameter;
                    }
                // The sample number is split across two bytes. Its high nibble shares byte 0 with
                // the period's top bits, and its low nibble shares byte 2 with the command.
                out.push_back(static_cast<uint8_t>((sample & 0xF0) | (period >> 8)));
                out.push_back(static_cast<uint8_t>(period & 0xFF));
                out.push_back(static_cast<uint8_t>((sample & 0x0F) << 4 | (command & 0x0F)));
                out.push_back(static_cast<uint8_t>(parameter));
            }
        }
    }
    // The 32 sample bytes are 16 at +100 followed by 16 at -100 stored as a signed byte, which
    // makes one square period.
    for (unsigned i = 0; i < 2 * kSampleWords; ++i)
        out.push_back(static_cast<uint8_t>(i < kSampleWords ? 100 : -100));
    return out;
}
