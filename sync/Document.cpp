/*
 * Compares the music a sync file was made for with the music played and, when they differ,
 * describes both in one line.
 */
#include "sync/Document.h"

#include "sync/SyncText.h"

namespace {

std::string Describe(const MusicIdentity &music)
{
    std::string text = music.name.empty() ? std::string("(unnamed)") : music.name;
    if (music.kind == MusicKind::Module)
        text += ", " + std::to_string(music.orderCount) + " orders, " + FormatSeconds(music.seconds, 1e3) + " s";
    else
        text += ", a stream";
    return text;
}

} // namespace

std::string MusicDifference(const MusicIdentity &file, const MusicIdentity &played)
{
    // Module lengths compare as their FormatSeconds text, so lengths that print alike count as the
    // same; streams compare by kind and name only.
    const bool same = file.kind == played.kind && file.name == played.name &&
                      (file.kind == MusicKind::Stream ||
                       (file.orderCount == played.orderCount && FormatSeconds(file.seconds, 1e3) ==
                                                                    FormatSeconds(played.seconds, 1e3)));
    if (same)
        return {};
    return "made for " + Describe(file) + "; playing " + Describe(played);
}
