// The hold-back, in-process: what is held, and when enough input has been accepted to let it go.
#include "cli/hold_back.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ReleaseCase {
    uint64_t accepted;
    size_t nextLength;
    bool release;
};

TEST(HoldBackTest, ReleasesOnlyOnceEnoughInputHasBeenAcceptedAndMoreFollows)
{
    const std::vector<ReleaseCase> cases = {
        {0, 100, false},
        {kHoldBack - 1, 100, false},
        {kHoldBack, 100, true},
        {kHoldBack, 0, false},  // the input has ended: its last checks may still refuse it
        {kHoldBack * 10, 1, true},
        {kHoldBack * 10, 0, false},
    };
    for (const ReleaseCase& c : cases) {
        EXPECT_EQ(IsEnoughAccepted(c.accepted, c.nextLength), c.release) << c.accepted << " then " << c.nextLength;
    }
}

TEST(HoldBackTest, KeepsBytesWhileHoldingAndHandsThemOverOnce)
{
    HoldBack hold;
    EXPECT_FALSE(HoldOutput(&hold, "abc", 3));  // not holding: the caller writes
    EXPECT_EQ(hold.held, "");
    hold.holding = true;
    EXPECT_TRUE(HoldOutput(&hold, "abc", 3));
    EXPECT_TRUE(HoldOutput(&hold, "de\0f", 4));
    EXPECT_EQ(TakeHeldOutput(&hold), std::string("abcde\0f", 7));
    EXPECT_FALSE(hold.holding);
    EXPECT_FALSE(HoldOutput(&hold, "g", 1));
    EXPECT_EQ(TakeHeldOutput(&hold), "");
}

}  // namespace
