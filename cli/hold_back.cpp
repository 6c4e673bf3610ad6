/*
 * Keeps direct output in memory while holding is set; once TakeHeldOutput clears that flag,
 * HoldOutput returns false and the caller writes the bytes itself.
 */
#include "cli/hold_back.h"

#include <utility>

bool HoldOutput(HoldBack* hold, const char* data, size_t length)
{
    if (hold->holding) {
        hold->held.append(data, length);
    }
    return hold->holding;
}

bool IsEnoughAccepted(uint64_t accepted, size_t nextLength)
{
    return accepted >= kHoldBack && nextLength > 0;
}

std::string TakeHeldOutput(HoldBack* hold)
{
    hold->holding = false;
    std::string held;
    held.swap(hold->held);
    return held;
}
