/*
 * Keeps the image names and lettering characters loaded since the last release, and a running
 * material count, as a record of what the engine holds. Released empties them; Loaded and
 * LoadedLetters add to them after each load; NeedsRelease and Showable only read them, so the
 * caller must record with Loaded or LoadedLetters what it actually had the engine load.
 */
#include "tools/view/EngineLedger.h"

#include "tools/view/Glyphs.h"

void EngineLedger::Released()
{
    images_.clear();
    letters_.clear();
    materials_ = 0;
}

void EngineLedger::Loaded(const SceneReferences &scene)
{
    images_.insert(scene.images.begin(), scene.images.end());
    materials_ += scene.surfaces;
}

void EngineLedger::LoadedLetters(const std::string &characters)
{
    // Characters without an image take no texture and are not recorded.
    for (char character : characters)
        if (!GlyphName(character).empty())
            letters_.insert(character);
}

bool EngineLedger::NeedsRelease(const SceneReferences &scene, const std::set<std::string> &changed) const
{
    // A changed image that is still loaded forces a release whatever room remains.
    for (const std::string &name : changed)
        if (images_.count(name) != 0)
            return true;
    std::set<std::string> images = images_;
    images.insert(scene.images.begin(), scene.images.end());
    std::set<char> letters = letters_;
    for (const char *c = kStatusCharacters; *c != '\0'; ++c)
        letters.insert(*c);
    // Counts the union of old and new images and letters, since textures are shared by name; 200
    // images and 60 letters make 2 + 260 = 262, above 255.
    const size_t textures = 2 + images.size() + letters.size();
    return textures > static_cast<size_t>(kTextures) || materials_ + scene.surfaces > kMaterials;
}

std::string EngineLedger::Showable(const std::string &text, bool mayLoad) const
{
    std::string shown = text;
    std::set<char> added;
    for (char &character : shown) {
        if (GlyphName(character).empty() || letters_.count(character) != 0 || added.count(character) != 0)
            continue;
        // With Textures() at 254 the first new letter fits and a second becomes a blank; a
        // character met again is kept without being counted twice.
        if (mayLoad && Textures() + static_cast<int>(added.size()) < kTextures)
            added.insert(character);
        else
            character = ' ';
    }
    return shown;
}
