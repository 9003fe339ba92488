/*
 * Sets up the overlay sprites: the status line, the frame rate, and three message lines stacked
 * above the status line. ShowMessage breaks the lines, keeps the first three and places them at
 * the bottom of the stack; DrawMessage draws them only while a message is set.
 */
#include "tools/view/Screen.h"

#include "tools/view/Glyphs.h"

namespace {

constexpr float kLeft = 0.02f;
constexpr float kStatusTop = 0.94f;
constexpr float kLineSpacing = 0.042f;

} // namespace

Screen::Screen(VeltraDX7Interface &engine)
    : status(engine, "vwstatus", kLeft, kStatusTop, 40), frameRate(engine, "vwfps", 0.78f, 0.02f, 12)
{
    status.Show(kStatusCharacters); // loads every character's image now
    message_.reserve(kMessageLines);
    for (int i = 0; i < kMessageLines; ++i) {
        const std::string name = "vwmessage" + std::to_string(i + 1);
        // i = 0 gives 0.94 - 3 * 0.042 = 0.814; i = 2 gives 0.898, the line just above the status
        // line.
        const float top = kStatusTop - static_cast<float>(kMessageLines - i) * kLineSpacing;
        message_.emplace_back(engine, name.c_str(), kLeft, top, kMessageLength);
    }
}

void Screen::ShowMessage(const std::vector<std::string> &lines)
{
    std::vector<std::string> broken = BreakLines(lines, kMessageLength);
    if (broken.size() > static_cast<size_t>(kMessageLines))
        broken.resize(kMessageLines);
    // The lines end at the status line.
    const size_t first = kMessageLines - broken.size();
    // One line gives first = 2, so only the last sprite gets text and the others are set blank,
    // clearing an older message.
    for (size_t i = 0; i < message_.size(); ++i)
        message_[i].Show(i >= first ? broken[i - first] : "");
    hasMessage_ = !broken.empty();
}

void Screen::DrawMessage()
{
    if (!hasMessage_)
        return;
    for (TextSprite &line : message_)
        line.Draw();
}
