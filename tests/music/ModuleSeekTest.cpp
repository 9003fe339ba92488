// VeltraSetModulePosition, exported beside the interface: the module moves
// with libopenmpt's own seek, the position read afterwards is the new one,
// and it plays on from there.
#include "MusicTestSupport.h"

// Rows last 0.12 s, so 1,260 ms is 10.5 rows, giving row 10. After the seek to order 2 row 17,
// another 420 ms is 3.5 rows, giving row 20 in the same order.
TEST_F(MusicTest, AModuleMovesToAnOrderAndRowAndPlaysOnFromThere)
{
    Install(DataAccess::PlainFiles, {Module("song.mod", 3)});
    Host().LoadMod(Text("song.mod"));
    Host().PlayMod();
    AdvanceMilliseconds(1260);
    ASSERT_EQ(Host().GetModRow(), 10);
    EXPECT_EQ(VeltraSetModulePosition(2, 17), 1);
    EXPECT_EQ(Host().GetModOrder(), 2);
    EXPECT_EQ(Host().GetModRow(), 17);
    AdvanceMilliseconds(3 * 120 + 60);
    EXPECT_EQ(Host().GetModOrder(), 2);
    EXPECT_EQ(Host().GetModRow(), 20);
    EXPECT_EQ(VeltraSetModulePosition(0, 0), 1) << "back to the start";
    EXPECT_EQ(Host().GetModOrder(), 0);
    EXPECT_EQ(Host().GetModRow(), 0);
}

TEST_F(MusicTest, AModuleDoesNotMoveToAPositionItDoesNotHave)
{
    // With nothing loaded, every seek returns 0.
    EXPECT_EQ(VeltraSetModulePosition(0, 0), 0) << "no module";
    Install(DataAccess::PlainFiles, {Module("song.mod", 3)});
    Host().LoadMod(Text("song.mod"));
    ASSERT_EQ(VeltraSetModulePosition(1, 5), 1) << "a module loaded but not playing moves too";
    const struct {
        unsigned short order, row;
    } outside[] = {{3, 0}, {0xFFFF, 0}, {1, 64}, {2, 0xFFFF}};
    for (const auto &position : outside) {
        EXPECT_EQ(VeltraSetModulePosition(position.order, position.row), 0) << position.order << ":" << position.row;
        EXPECT_EQ(Host().GetModOrder(), 1);
        EXPECT_EQ(Host().GetModRow(), 5);
    }
}
