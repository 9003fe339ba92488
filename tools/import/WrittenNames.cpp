/*
 * Turns UTF-8 names into the ASCII names the writers use and keeps them unique within a set.
 * AsciiName transliterates through one shared ICU transliterator made on first use. ShortStem and
 * CleanName both start from its result, then filter characters to their own alphabet and length,
 * and fall back to a given name when nothing is left. UniqueNames records each name it hands out,
 * lowercased when case is ignored, and on a clash puts a growing number at the end of the cut
 * stem.
 */
#include "tools/import/WrittenNames.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// Made once: ICU builds a transliterator from its rules, which takes a while.
const icu::Transliterator *ToAscii()
{
    // A function-local static, built once even with several threads; if ICU fails it stays null
    // and AsciiName returns names unchanged.
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transliterator.get();
}

std::string Lower(const std::string &text)
{
    std::string lower = text;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

std::string AsciiName(std::string_view name)
{
    const icu::Transliterator *transliterator = ToAscii();
    // Names with no byte of 128 or above skip ICU entirely.
    if (transliterator == nullptr ||
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
        return std::string(name);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(std::min<size_t>(name.size(), INT32_MAX))));
    transliterator->transliterate(text);
    std::string ascii;
    text.toUTF8String(ascii);
    return ascii;
}

std::string ShortStem(std::string_view source, std::string_view fallback)
{
    const std::string ascii = AsciiName(source);
    std::string_view name = ascii;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The search starts at 1, so a leading dot is not an extension: ".cfg" keeps ".cfg", whose dot
    // is then dropped, giving "cfg"; "a.b.c" gives "a".
    const size_t dot = name.find('.', 1);
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string stem;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Checked before each character, so the stem never passes 8; blanks before the first kept
        // character are dropped. "My Model 2.glb" gives "my_model".
        if (stem.size() >= 8)
            break;
        if (std::isalnum(u) && u < 128)
            stem += static_cast<char>(std::tolower(u));
        else if (c == '_' || c == '-')
            stem += c;
        else if (c == ' ' && !stem.empty())
            stem += '_';
    }
    return stem.empty() ? std::string(fallback.substr(0, 8)) : stem;
}

std::string CleanName(std::string_view name, size_t limit, std::string_view fallback)
{
    std::string clean;
    for (char c : AsciiName(name)) {
        if (clean.size() >= limit)
            break;
        const unsigned char u = static_cast<unsigned char>(c);
        // Printable ASCII except the blank is kept; blanks and tabs become '_' but never lead;
        // control bytes and anything ICU left non-ASCII are dropped.
        if (u > ' ' && u < 127)
            clean += c;
        else if ((c == ' ' || c == '\t') && !clean.empty())
            clean += '_';
    }
    // The length limit applies before trimming: "Key Light " becomes "Key_Light_", then
    // "Key_Light".
    while (!clean.empty() && clean.back() == '_')
        clean.pop_back();
    return clean.empty() ? std::string(fallback.substr(0, limit)) : clean;
}

bool UniqueNames::Free(const std::string &name) const
{
    // With ignoreCase_ the key is lowercased, so "A.LWO" and "a.lwo" clash.
    return taken_.count(ignoreCase_ ? Lower(name) : name) == 0;
}

void UniqueNames::Add(const std::string &name)
{
    taken_.insert(ignoreCase_ ? Lower(name) : name);
}

std::string UniqueNames::Take(const std::string &stem, size_t limit)
{
    const std::string wanted = stem.substr(0, limit);
    if (Free(wanted)) {
        Add(wanted);
        return wanted;
    }
    // The number replaces the end of the stem: "abcdefgh" at limit 8 gives "abcdefg1" to
    // "abcdefg9", then "abcdef10". The loop stops once the number is as long as the limit.
    for (unsigned number = 1;; ++number) {
        const std::string suffix = std::to_string(number);
        if (suffix.size() >= limit)
            break;
        const std::string candidate = stem.substr(0, limit - suffix.size()) + suffix;
        if (Free(candidate)) {
            Add(candidate);
            return candidate;
        }
    }
    return wanted; // not reached: the numbers run out only with limits below 2
}

std::string UniqueNames::TakeFile(const std::string &stem, const std::string &extension)
{
    // The stem alone is taken, so that "a.lwo" and "a.jpg" may share it
    // only when they come from different sets.
    return Take(stem, 8) + "." + extension;
}
