// The soak run's measure: resident pages read from statm, growth judged
// against the first sample.
#include "ResidentSize.h"

#include <gtest/gtest.h>

TEST(ResidentSize, ReadsTheSecondFieldOfStatm)
{
    EXPECT_EQ(ResidentPagesFromStatm("10423 2817 1794 1 0 1342 0\n"), 2817u);
    EXPECT_EQ(ResidentPagesFromStatm("10423"), 0u);
    EXPECT_EQ(ResidentPagesFromStatm(""), 0u);
}

TEST(ResidentSize, ThisProcessHasResidentPages)
{
    EXPECT_GT(ResidentBytes(), 0u);
}

TEST(ResidentSize, GrowthIsMeasuredFromTheFirstSample)
{
    struct Case {
        std::vector<uint64_t> samples;
        uint64_t growth;
    };
    const Case cases[] = {
        {{}, 0},
        {{500}, 0},
        {{500, 400, 480}, 0},        // shrinking is no growth
        {{500, 600, 520}, 100},      // the highest later sample counts
        {{500, 500, 500, 501}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GrowthAfterFirst(c.samples), c.growth);
}
