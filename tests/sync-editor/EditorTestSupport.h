// Shared by the sync editor's tests: small documents and a model written
// out as one line, so that a test compares whole states.
#pragma once

#include "sync/SyncTestSupport.h"
#include "tools/sync/EditModel.h"

#include <string>
#include <vector>

struct TrackSpec {
    std::string name;
    std::vector<SyncKey> keys;
};

inline SyncDocument MakeDocument(const TimeBase &timeBase, const std::vector<TrackSpec> &tracks)
{
    SyncDocument document;
    document.timeBase = timeBase;
    document.music.kind = timeBase.Kind();
    for (const TrackSpec &spec : tracks) {
        Track &track = document.tracks.At(document.tracks.FindOrAdd(spec.name, timeBase));
        for (const SyncKey &key : spec.keys)
            track.SetKey(key);
        track.Place(timeBase);
    }
    return document;
}

// "a: 0=1l 4=2m | b:" : each column's name and its keys by played row, value
// and type (s, l, m for smooth, r, t with its shape), in column order.
inline std::string Dump(const EditModel &model)
{
    static const char kTypes[] = {'s', 'l', 'm', 'r', 't'};
    std::string text;
    for (size_t column = 0; column < model.ColumnCount(); ++column) {
        text += (column > 0 ? " | " : "") + model.Column(column).Name() + ":";
        for (const PlacedKey &key : model.Column(column).Placed()) {
            text += " " + std::to_string(key.playedRow) + "=" + testing::PrintToString(key.value) +
                    kTypes[int(key.type)];
            if (key.type == KeyType::Tcb)
                text += "(" + testing::PrintToString(key.tension) + "," + testing::PrintToString(key.continuity) +
                        "," + testing::PrintToString(key.bias) + ")";
        }
    }
    return text;
}
