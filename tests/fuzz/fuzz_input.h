#pragma once
// How the checks read an input: its first byte chooses what is checked (an encoding, a writer's
// way in), the next four give the sizes of the blocks that the rest is fed in, so that the fuzzer
// chooses every split; the rest is the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzInput {
    unsigned mode = 0;
    std::vector<size_t> blockSizes;  // taken in turn; 0 takes all that is left
    std::string data;
};

constexpr size_t kFuzzHeaderLength = 5;

FuzzInput ReadFuzzInput(const uint8_t* bytes, size_t size);
// The data cut into blocks of the sizes, taken in turn.
std::vector<std::string> SplitIntoBlocks(const std::string& data, const std::vector<size_t>& sizes);
// "01 ab ..", shortened past limit bytes: for messages.
std::string HexOf(const std::string& bytes, size_t limit = 256);
