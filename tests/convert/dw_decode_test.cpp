/*
 * Round-trips text and arbitrary bytes through ConvertToDwNotation and the chunked byte decoder,
 * and checks that malformed notation is refused. DecodeInChunks drives every test: it calls
 * StartDwDecoder, then DecodeDwChunk on each slice, then FinishDwDecoder, and copies the decoder's
 * error text out in every outcome. The tests either compare the decoded bytes with the original
 * text or check that the error begins with the number of the offending line.
 */
#include "convert/dw_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/dw_notation.h"
#include "tests/convert/dw_test_support.h"

namespace {

// Returns false at the first slice the decoder refuses, and FinishDwDecoder is then skipped.
// std::min shortens the last slice, so a 10-character notation with chunk 4 goes in as slices of
// 4, 4 and 2 characters.
bool DecodeInChunks(const std::string& notation, size_t chunk, std::string* bytes, std::string* error)
{
    DwDecoder decoder;
    StartDwDecoder(&decoder);
    for (size_t at = 0; at < notation.size(); at += chunk) {
        if (!DecodeDwChunk(&decoder, notation.data() + at, std::min(chunk, notation.size() - at), bytes)) {
            *error = decoder.error;
            return false;
        }
    }
    const bool finished = FinishDwDecoder(&decoder, bytes);
    *error = decoder.error;
    return finished;
}

TEST(DecodeDwNotation, GivesBackTheConvertedBytes)
{
    std::mt19937 random(99);
    for (size_t length = 1; length < 120; ++length) {
        // Lengths not divisible by 3 use RandomText; lengths 3, 6, 9 and so on use RandomBytes, so
        // arbitrary bytes are covered too.
        const std::string text = length % 3 ? RandomText(random, length) : RandomBytes(random, length);
        const std::string notation = ConvertToDwNotation(text);
        // Chunk 1 splits every token across calls, chunk 7 splits lines at uneven places, and the
        // full size decodes the notation in a single call.
        for (size_t chunk : {size_t{1}, size_t{7}, notation.size()}) {
            std::string bytes;
            std::string error;
            ASSERT_TRUE(DecodeInChunks(notation, chunk, &bytes, &error)) << error;
            ASSERT_EQ(bytes, text) << "length " << length << " chunk " << chunk;
        }
    }
}

// Text items that are themselves zeros stay text: only the last two items close the notation.
TEST(DecodeDwNotation, KeepsTrailingNulBytesAndLineEndZeros)
{
    for (const std::string& text : {std::string(1, '\0'), std::string(24, '\0'), std::string("ab\0\0", 4)}) {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(DecodeInChunks(ConvertToDwNotation(text), 3, &bytes, &error)) << error;
        EXPECT_EQ(bytes, text);
    }
}

TEST(DecodeDwNotation, AcceptsHandEditedForms)
{
    const std::string notation = ".data\nalign 4\nmessage \\\nDW \"a\" , 66,34\n  \ndw 0,0\n.code";
    std::string bytes;
    std::string error;
    // A blank line is not a word line; the notation above has one, so it is refused...
    EXPECT_FALSE(DecodeInChunks(notation, 5, &bytes, &error));
    EXPECT_EQ(error.substr(0, 7), "line 5:");
    // ...and without it, LF line ends, blanks around items and an upper-case DW are fine.
    bytes.clear();
    ASSERT_TRUE(DecodeInChunks(".data\nalign 4\nmessage \\\nDW \"a\" , 66,\t34\ndw 0,0\n.code", 5, &bytes, &error))
        << error;
    // The items "a", 66 and 34 decode to a, B and a double quote, and the last line's 0,0 adds
    // nothing to the output.
    EXPECT_EQ(bytes, "aB\"");
}

struct Malformed {
    std::string notation;
    std::string errorStart;
};

TEST(DecodeDwNotation, RefusesWhatIsNotDwNotationNamingTheLine)
{
    const std::string head = ".data\r\nalign 4\r\n[rename me] \\\r\n";
    const std::vector<Malformed> cases = {
        {"", "line 1:"},
        {"hello\r\n", "line 1:"},
        {".data\r\nalign 2\r\n", "line 2:"},
        {".data\r\nalign 4\r\nlabel\r\n", "line 3:"},
        {head + "db \"a\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",0,0\r\n", "line 5:"},
        {head + "dw \"a\",0\r\n.code\r\n", "line 5:"},
        {head + "dw \"a\",1,0\r\n.code\r\n", "line 5:"},
        {head + "dw \"a\",256,0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",,0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",0,0,\r\n.code\r\n", "line 4:"},
        {head + "dw \"ab\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\" \"b\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",\"\"\",0,0\r\n.code\r\n", "line 4: a double quote"},
        {head + "dw 0,0\r\n.code\r\nmore\r\n", "line 6:"},
        {head + "dw 99999999999999999999,0,0\r\n.code\r\n", "line 4:"},
    };
    for (const Malformed& bad : cases) {
        std::string bytes;
        std::string error;
        EXPECT_FALSE(DecodeInChunks(bad.notation, 4, &bytes, &error)) << bad.notation;
        EXPECT_EQ(error.substr(0, bad.errorStart.size()), bad.errorStart) << bad.notation << " gave " << error;
    }
}

}  // namespace
