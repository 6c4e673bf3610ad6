/*
 * Turns the fuzzer's raw bytes into a FuzzInput, cuts its data into blocks, and formats bytes as
 * hex for findings. ReadFuzzInput always leaves at least one block size, so the modulo in
 * SplitIntoBlocks never divides by zero.
 */
#include "tests/fuzz/fuzz_input.h"

#include <cstdio>

FuzzInput ReadFuzzInput(const uint8_t* bytes, size_t size)
{
    FuzzInput input;
    // A short input takes what there is: with 3 bytes, sizes come from bytes 1 and 2 and the data
    // is empty.
    const size_t header = size < kFuzzHeaderLength ? size : kFuzzHeaderLength;
    input.mode = header > 0 ? bytes[0] : 0;
    for (size_t i = 1; i < header; ++i) {
        input.blockSizes.push_back(bytes[i]);
    }
    if (input.blockSizes.empty()) {
        // No size bytes gives a single 0, so the data goes in as one block.
        input.blockSizes.push_back(0);
    }
    input.data.assign(reinterpret_cast<const char*>(bytes) + header, size - header);
    return input;
}

std::vector<std::string> SplitIntoBlocks(const std::string& data, const std::vector<size_t>& sizes)
{
    std::vector<std::string> blocks;
    // Sizes repeat in turn: sizes {2, 0} on 7 bytes give blocks of 2 and 5. Empty data gives no
    // blocks at all.
    for (size_t at = 0, turn = 0; at < data.size(); ++turn) {
        const size_t size = sizes[turn % sizes.size()];
        const size_t left = data.size() - at;
        const size_t taken = size == 0 || size > left ? left : size;
        blocks.push_back(data.substr(at, taken));
        at += taken;
    }
    return blocks;
}

std::string HexOf(const std::string& bytes, size_t limit)
{
    std::string hex;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        char byte[4];
        // Four chars hold two hex digits, a space and the terminator.
        std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(bytes[i]));
        hex += byte;
    }
    if (bytes.size() > limit) {
        hex += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return hex;
}
