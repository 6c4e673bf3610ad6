#pragma once
// Output written straight to a stream (standard output, a device, a pipe) is held back until
// enough input has been accepted, so a refusal found early leaves the stream untouched.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint64_t kHoldBack = 1 << 18;

struct HoldBack {
    bool holding = false;
    std::string held;
};

// While holding, keeps the bytes and returns true; otherwise they are the caller's to write.
bool HoldOutput(HoldBack* hold, const char* data, size_t length);
// Checks at the end of the input may still refuse it, so only input that goes on releases output.
bool IsEnoughAccepted(uint64_t accepted, size_t nextLength);
// Stops holding and hands over what was held.
std::string TakeHeldOutput(HoldBack* hold);
