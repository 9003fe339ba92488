/*
 * Reads an MTL file statement by statement and fills in the model's materials. newmtl chooses the
 * material that later lines change, Kd sets its colour and map_Kd its image file name. Every other
 * keyword is passed over without a warning. A Kd or map_Kd before any newmtl, and malformed
 * values, are reported through reader.Fail.
 */
#include "tools/obj2lwob/ObjReader.h"
#include "tools/obj2lwob/TextLines.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t ColorByte(double value)
{
    // Clamped, then scaled and rounded: 0.5 gives 127.5, which rounds to 128, and 1.2 is clamped
    // to 1 and gives 255.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// "Kd r g b", or "Kd r" for a grey.
void ReadDiffuseColor(const StatementReader &reader, const Statement &statement, Material &material)
{
    double rgb[3];
    const size_t count = statement.words.size();
    if (count != 1 && count != 3)
        reader.Fail(statement, "Kd needs red, green and blue values from 0 to 1");
    for (size_t i = 0; i < 3; ++i) {
        // With one value, word 0 is read three times, so "Kd 0.5" gives the grey 128, 128, 128.
        const std::string &word = statement.words[count == 1 ? 0 : i];
        if (!ParseNumber(word, rgb[i]))
            reader.Fail(statement, "'" + word + "' is not a number");
    }
    for (int i = 0; i < 3; ++i)
        material.color[i] = ColorByte(rgb[i]);
}

// How many values follow each option of a texture map statement; -1 for
// the options with one to three numbers.
int OptionValueCount(const std::string &option)
{
    static const struct {
        const char *name;
        int values;
    } kOptions[] = {{"-blendu", 1}, {"-blendv", 1}, {"-bm", 1},      {"-boost", 1},  {"-cc", 1},
                    {"-clamp", 1},  {"-imfchan", 1}, {"-texres", 1}, {"-type", 1},   {"-mm", 2},
                    {"-o", -1},     {"-s", -1},      {"-t", -1}};
    for (const auto &known : kOptions)
        if (option == known.name)
            return known.values;
    // An unknown word marks where the file name begins.
    return 0;
}

// "map_Kd [options] file": the file name is what follows the options; it may
// hold blanks.
void ReadDiffuseMap(const StatementReader &reader, const Statement &statement, Material &material)
{
    const std::vector<std::string> &words = statement.words;
    size_t i = 0;
    while (i < words.size()) {
        // For "map_Kd -s 1 1 -bm 0.5 wood grain.jpg": -s takes numbers up to the first non-number,
        // -bm skips one value, and "wood" ends the loop.
        const int values = OptionValueCount(words[i]);
        if (values == 0)
            break; // the file name
        ++i;
        if (values > 0) {
            // A fixed-count option skips its values unchecked and may step past the end; the check
            // below catches that.
            i += static_cast<size_t>(values);
            continue;
        }
        double number;
        // Options such as -o, -s and -t take at most three numbers and stop early at the first
        // word that is not a number.
        for (int taken = 0; taken < 3 && i < words.size() && ParseNumber(words[i], number); ++taken)
            ++i;
    }
    if (i >= words.size())
        reader.Fail(statement, "map_Kd needs an image file name");
    // The name is taken from the statement's text from word i on, which keeps any blanks inside
    // it.
    material.image = statement.RestFrom(i);
}

} // namespace

void ReadMtlFile(const std::string &path, ObjModel &model)
{
    StatementReader reader(path);
    Statement statement;
    Material *material = nullptr;
    while (reader.Next(statement)) {
        if (statement.keyword == "newmtl") {
            if (statement.rest.empty())
                reader.Fail(statement, "newmtl needs a material name");
            // Later Kd and map_Kd lines apply to this material until the next newmtl, and it
            // starts from Material's defaults.
            material = &model.materials[statement.rest];
            *material = Material();
        } else if (statement.keyword == "Kd" || statement.keyword == "map_Kd") {
            if (material == nullptr)
                reader.Fail(statement, statement.keyword + " comes before any newmtl");
            if (statement.keyword == "Kd")
                ReadDiffuseColor(reader, statement, *material);
            else
                ReadDiffuseMap(reader, statement, *material);
        }
    }
}
