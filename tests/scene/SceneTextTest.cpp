/*
 * Checks the line helpers the scene reader uses. NextField and FieldAt move a pointer along a line
 * without passing its terminator, and ReadInt and ReadFloat parse a number from wherever that
 * pointer lands. StartsWith matches keywords, StripLineEnd cuts line ends and ExtractFileName
 * pulls a file name out of a path.
 */
#include "scene/SceneText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

// NextField returns the space itself, index 12 after "AmbientColor", and ReadInt skips that
// leading blank.
TEST(SceneText, NextFieldStopsAtTheFollowingSpace)
{
    const char *line = "AmbientColor 255 128 0";
    const char *first = NextField(line);
    EXPECT_EQ(first, line + 12);
    EXPECT_EQ(ReadInt(first), 255);
    const char *second = NextField(first);
    EXPECT_EQ(ReadInt(second), 128);
    EXPECT_EQ(ReadInt(NextField(second)), 0);
}

// From the first space NextField stops at the second, and both pointers read 1.5 because leading
// blanks are skipped.
TEST(SceneText, TwoSpacesReadTheSameFieldTwice)
{
    const char *line = "PivotPoint  1.5 2";
    const char *first = NextField(line);
    const char *second = NextField(first);
    EXPECT_EQ(ReadFloat(first), 1.5f);
    EXPECT_EQ(ReadFloat(second), 1.5f);
}

// At the terminator NextField stays put, so extra calls and reads from there give 0.
TEST(SceneText, MissingFieldsReadAsZeroWithoutLeavingTheLine)
{
    const char *line = "LightColor 200";
    const char *field = line;
    for (int i = 0; i < 5; ++i)
        field = NextField(field);
    EXPECT_EQ(field, line + std::strlen(line));
    EXPECT_EQ(ReadInt(field), 0);
    EXPECT_EQ(ReadFloat(field), 0.0f);
    const char *empty = "";
    EXPECT_EQ(NextField(empty), empty);
}

// FieldAt jumps a fixed offset but clamps at the end: 18 past "  3" is its terminator, and so is
// 18 past the 17-character keyword.
TEST(SceneText, FieldAtStopsAtTheTerminator)
{
    const char *line = "  3";
    EXPECT_EQ(FieldAt(line, 2), line + 2);
    EXPECT_EQ(FieldAt(line, 18), line + 3);
    EXPECT_EQ(ReadInt(FieldAt("PreviewFirstFrame", 18)), 0);
}

// Out-of-range integers are clamped to the int limits rather than wrapped.
TEST(SceneText, NumbersFollowTheCLibraryRules)
{
    EXPECT_EQ(ReadInt(" 42xyz"), 42);
    EXPECT_EQ(ReadInt("-7"), -7);
    EXPECT_EQ(ReadInt("abc"), 0);
    EXPECT_EQ(ReadInt("2.9"), 2);
    EXPECT_EQ(ReadInt("99999999999"), 2147483647);
    EXPECT_EQ(ReadInt("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(ReadFloat(" 0.5"), 0.5f);
    EXPECT_EQ(ReadFloat("-2.5e1x"), -25.0f);
    EXPECT_EQ(ReadFloat("."), 0.0f);
}

// Skipped when neither comma locale is installed; otherwise the saved locale is restored after the
// check.
TEST(SceneText, DecimalPointIsReadWhateverTheHostLocale)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(ReadFloat("0.25"), 0.25f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// With a count only that many characters are compared: 20 stop before ")", so a trailing X passes,
// while 22 reach it and fail.
TEST(SceneText, KeywordsAreComparedOverTheirOwnLength)
{
    EXPECT_TRUE(StartsWith("LoadObjectLayer 1 cube.lwo", "LoadObject"));
    EXPECT_FALSE(StartsWith("LoadObj", "LoadObject"));
    EXPECT_TRUE(StartsWith("ObjectMotion (unnamed)", "ObjectMotion (unnamed)", 20));
    EXPECT_TRUE(StartsWith("ObjectMotion (unnamedX", "ObjectMotion (unnamed)", 20));
    EXPECT_FALSE(StartsWith("ObjectMotion (unnamedX", "ObjectMotion (unnamed)", 22));
}

TEST(SceneText, LineEndsAreCutOff)
{
    for (const char *text : {"Keyword 1\r\n", "Keyword 1\n", "Keyword 1\r", "Keyword 1"}) {
        char line[32];
        std::strcpy(line, text);
        StripLineEnd(line);
        EXPECT_STREQ(line, "Keyword 1");
    }
    char empty[] = "\r\n";
    StripLineEnd(empty);
    EXPECT_STREQ(empty, "");
}

// Where there is a dot, the name is the run around the first dot, ended by a slash, backslash,
// space, line end, "!" or a byte above 127 but not by ":". So "Tex.bak\\wood.jpg" gives "Tex.bak",
// and without a dot the last word is taken.
TEST(SceneText, FileNameIsCutOutOfAPath)
{
    struct Case {
        const char *path;
        const char *name;
    };
    const Case cases[] = {
        {"LoadObject Objects\\cube.lwo", "cube.lwo"},
        {"LoadObject Objects\\cube.lwo\r\n", "cube.lwo"},
        {"LoadObject Objects/cube.lwo\n", "cube.lwo"},
        {"Images/wood.jpg (sequence)", "wood.jpg"},
        {"My Pics\\My Wood.jpg", "Wood.jpg"},
        {"C:wood.jpg", "C:wood.jpg"},
        {"Tex.bak\\wood.jpg", "Tex.bak"},
        {"a!b.jpg", "b.jpg"},
        {"LoadObject cube.lw\r\n", "cube.lw"},
        {"Images\\wood", "wood"},
        {"LoadObject cube\r\n", "cube"},
        {".hidden", ".hidden"},
        {"", ""},
        {"\xC4pfel.jpg", "pfel.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
}
