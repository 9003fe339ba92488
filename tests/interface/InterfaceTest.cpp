#include "VeltraDX7.h"

#include <gtest/gtest.h>

TEST(Interface, NonZeroRequestGivesTheOneObjectAndZeroGivesNull)
{
    VeltraDX7Interface *first = GetVeltraDX7Interface(1);
    ASSERT_NE(first, nullptr);
    for (unsigned long request : {2ul, 0xFFFFFFFFul, ~0ul})
        EXPECT_EQ(GetVeltraDX7Interface(request), first);
    EXPECT_EQ(GetVeltraDX7Interface(0), nullptr);
}

TEST(Interface, VersionIs65792BeforeStartUp)
{
    EXPECT_EQ(GetVeltraDX7Version(), 65792ul);
    EXPECT_EQ(GetVeltraDX7Version(), 0x00010100ul);
}

TEST(Interface, CopyAssignmentReturnsTheLeftOperand)
{
    VeltraDX7Interface left;
    VeltraDX7Interface &result = (left = *GetVeltraDX7Interface(1));
    EXPECT_EQ(&result, &left);
}

TEST(Interface, SpecularSwitchesDoNothing)
{
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    engine->UseSpecular();
    engine->DontUseSpecular();
    SUCCEED();
}

TEST(InterfaceDeathTest, MethodWithoutItsOperationEndsTheProcessNamingIt)
{
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    EXPECT_EXIT(engine->RenderFrame(0.0f), testing::ExitedWithCode(1),
                "Error: VeltraDX7Interface::RenderFrame Is Not Available In This Build");
}
