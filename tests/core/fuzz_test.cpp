// A bounded random loop over the converter and the decoder: in the native tree it runs under
// AddressSanitizer and UBSan, so any stray read or write past a buffer fails it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/dw_decode.h"
#include "core/dw_notation.h"
#include "core/text_dw.h"
#include "core/utf16_dw.h"
#include "tests/core/dw_test_support.h"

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
TEST(Fuzz, DecodersAndWritersTakeAnyBytes)
{
    std::mt19937 random(7654321);
    std::uniform_int_distribution<size_t> length(1, 300);
    for (int round = 0; round < kRounds; ++round) {
        std::string notation = ConvertBytesToDwNotation(RandomText(random, length(random)));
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
        TextDecoder textDecoder;
        StartTextDecoder(&textDecoder, static_cast<InputEncoding>(round % 5));
        std::vector<char> items(MaxTextDwItemsLength(raw.size()));
        int itemsOnLine = 0;
        char* end = WriteTextDwItems(&textDecoder, raw.data(), raw.size(), &itemsOnLine, items.data());
        if (end != nullptr) {
            std::vector<char> last(MaxTextDwItemsLength(0));
            end = FinishTextDwItems(&textDecoder, &itemsOnLine, last.data());
        }
        if (end == nullptr) {
            ASSERT_LT(textDecoder.errorOffset, raw.size());
        }
    }
}

// Any code units, lone surrogates too, come back from their items as UTF-16.
TEST(Fuzz, Utf16ItemsDecodeToTheirUnits)
{
    std::mt19937 random(2468);
    std::uniform_int_distribution<size_t> length(0, 300);
    for (int round = 0; round < kRounds; ++round) {
        const std::string bytes = RandomBytes(random, 2 * length(random));
        std::u16string units;
        for (size_t i = 0; i < bytes.size(); i += 2) {
            // Every fourth unit from anywhere, the others mostly ASCII, so runs of both kinds occur.
            const unsigned high = i % 8 == 0 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
            units += static_cast<char16_t>(high << 8 | (static_cast<unsigned char>(bytes[i]) & (high ? 0xFF : 0x7F)));
        }
        int itemsOnLine = 0;
        const size_t measured = MeasureUtf16DwItems(units.data(), units.size(), 0);
        std::vector<char> items(measured + kDwWriteSlack);
        const char* end = WriteUtf16DwItems(units.data(), units.size(), &itemsOnLine, items.data());
        ASSERT_EQ(static_cast<size_t>(end - items.data()), measured);
        const std::string notation = ConvertUtf16ToDwNotation(units);
        DwDecoder decoder;
        StartDwDecoderTo(&decoder, WordEncoding::Utf16Le);
        std::string decoded;
        ASSERT_TRUE(DecodeDwChunk(&decoder, notation.data(), notation.size(), &decoded)) << decoder.error;
        ASSERT_TRUE(FinishDwDecoder(&decoder, &decoded)) << decoder.error;
        ASSERT_EQ(decoded.size(), 2 * units.size());
        for (size_t i = 0; i < units.size(); ++i) {
            ASSERT_EQ(static_cast<unsigned char>(decoded[2 * i]) | static_cast<unsigned char>(decoded[2 * i + 1]) << 8,
                      units[i])
                << "unit " << i;
        }
    }
}

}  // namespace
