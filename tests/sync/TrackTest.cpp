// Tracks: which names a file keeps, the group a name puts a track in, keys
// set over each other and deleted, a forgotten track, and the store that
// finds tracks by name and keeps their ids.
#include "SyncTestSupport.h"

#include "sync/TrackStore.h"

TEST(SyncTrack, NamesAreTextWithoutSpacesAtTheEndsAndColonsMakeGroups)
{
    // Spaces inside a name, several colons and non-ASCII UTF-8 text are all accepted.
    for (const char *name : {"fov", "camera:fov", "a b", "scene:camera:fov", "é:ü"})
        EXPECT_TRUE(IsTrackName(name)) << name;
    // These are built as std::string so that the embedded NUL keeps its length of 3. The last case
    // shows that 201 characters is too long.
    for (std::string name : {std::string(""), std::string(" fov"), std::string("fov "), std::string("a\tb"),
                             std::string("a\x7f"), std::string("a\0b", 3), std::string(201, 'x')})
        EXPECT_FALSE(IsTrackName(name)) << name;
    // The group is the text before the last colon, and a name without a colon has the empty group.
    EXPECT_EQ(Track("camera:fov").Group(), "camera");
    EXPECT_EQ(Track("scene:camera:fov").Group(), "scene:camera");
    EXPECT_EQ(Track("fov").Group(), "");
}

TEST(SyncTrack, AKeyReplacesTheOneAtItsPositionAndKeysStayInFileOrder)
{
    const TimeBase grid = TestGrid();
    Track track("t");
    track.SetKey(GridKey(8, 1.0f, KeyType::Linear));
    track.SetKey(GridKey(2, 2.0f, KeyType::Step));
    // A key at a position that already has one replaces it, so two keys remain. Keys() lists them
    // by row, with row 2 first although it was set later.
    track.SetKey(GridKey(8, 3.0f, KeyType::Ramp));
    ASSERT_EQ(track.Keys().size(), 2u);
    EXPECT_EQ(track.Keys()[0], GridKey(2, 2.0f, KeyType::Step));
    EXPECT_EQ(track.Keys()[1], GridKey(8, 3.0f, KeyType::Ramp));
    EXPECT_TRUE(track.DeleteKey({0, 2, 1}));
    // Deleting again finds nothing and returns false.
    EXPECT_FALSE(track.DeleteKey({0, 2, 1}));
    track.Place(grid);
    // Only the row 8 ramp key is left, and before it the track gives that key's value, 3.0.
    EXPECT_EQ(track.ValueAt(0.0), 3.0f);

    track.Forget();
    EXPECT_TRUE(track.Forgotten());
    EXPECT_TRUE(track.Keys().empty());
    // A forgotten track gives 0 at any time.
    EXPECT_EQ(track.ValueAt(8.0), 0.0f);
    track.SetKey(GridKey(4, 5.0f, KeyType::Step));
    EXPECT_FALSE(track.Forgotten()) << "a key brings a forgotten track back";
}

TEST(SyncTrack, TheStoreFindsTracksByNameAndKeepsTheirIds)
{
    const TimeBase grid = TestGrid();
    TrackStore tracks;
    // Ids start at 0 in the order names are added. A repeated name returns its id, and an invalid
    // name gives kNoTrack without taking an id, so id 2 never exists.
    EXPECT_EQ(tracks.FindOrAdd("zoom", grid), 0u);
    EXPECT_EQ(tracks.FindOrAdd("camera:fov", grid), 1u);
    EXPECT_EQ(tracks.FindOrAdd("zoom", grid), 0u);
    EXPECT_EQ(tracks.FindOrAdd(" bad", grid), kNoTrack);
    EXPECT_EQ(tracks.Find("camera:fov"), 1u);
    EXPECT_EQ(tracks.Find("camera"), kNoTrack);
    // Ordered by name, "camera:fov" comes before "zoom", giving ids 1 then 0.
    EXPECT_EQ(tracks.IdsByName(), (std::vector<uint32_t>{1, 0}));
    EXPECT_FALSE(tracks.Contains(2));
}
