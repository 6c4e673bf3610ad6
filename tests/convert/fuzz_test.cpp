// A bounded random loop over the converter and the decoder: in the native tree it runs under
// AddressSanitizer and UBSan, so any stray read or write past a buffer fails it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/dw_decode.h"
#include "convert/dw_notation.h"
#include "convert/wide_text.h"
#include "tests/convert/dw_test_support.h"

namespace {

constexpr int kRounds = 3000;

TEST(Fuzz, ConvertAndDecodeRandomTexts)
{
    std::mt19937 random(1234567);
    std::uniform_int_distribution<size_t> length(1, 400);
    for (int round = 0; round < kRounds; ++round) {
        const size_t n = length(random);
        const std::string text = round % 2 ? RandomBytes(random, n) : RandomText(random, n);
        // Exactly sized, so a sanitizer sees any byte written past the measured end.
        std::vector<char> out(MeasureDwNotation(text.data(), text.size()));
        const char* end = WriteDwNotation(text.data(), text.size(), out.data());
        ASSERT_EQ(static_cast<size_t>(end - out.data()), out.size());
        const std::string notation(out.begin(), out.end());
        ASSERT_EQ(notation, ConvertOneItemAtATime(text));
        DwDecoder decoder;
        StartDwDecoder(&decoder);
        std::string bytes;
        ASSERT_TRUE(DecodeDwChunk(&decoder, notation.data(), notation.size(), &bytes)) << decoder.error;
        ASSERT_TRUE(FinishDwDecoder(&decoder, &bytes)) << decoder.error;
        ASSERT_EQ(bytes, text);
    }
}

// Damaged notation and arbitrary bytes must be refused or decoded, never crash.
TEST(Fuzz, DecodeAndWideWriterTakeAnyBytes)
{
    std::mt19937 random(7654321);
    std::uniform_int_distribution<size_t> length(1, 300);
    for (int round = 0; round < kRounds; ++round) {
        std::string notation = ConvertToDwNotation(RandomText(random, length(random)));
        std::uniform_int_distribution<size_t> where(0, notation.size() - 1);
        for (int damage = round % 4; damage > 0; --damage) {
            notation[where(random)] = static_cast<char>(random());
        }
        DwDecoder decoder;
        StartDwDecoder(&decoder);
        std::string bytes;
        if (DecodeDwChunk(&decoder, notation.data(), notation.size(), &bytes)) {
            FinishDwDecoder(&decoder, &bytes);
        }
        const std::string raw = RandomBytes(random, length(random));
        WideDwWriter writer;
        StartWideDwWriter(&writer, TextEncoding::Utf8);
        std::string items;
        uint64_t offset = 0;
        if (WriteWideDwItems(&writer, raw.data(), raw.size(), &items, &offset)) {
            FinishWideDwItems(&writer, &offset);
        }
        ASSERT_LE(offset, raw.size());
    }
}

}  // namespace
