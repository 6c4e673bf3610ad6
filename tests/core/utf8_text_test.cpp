/*
 * Checks that UTF-16 units and UTF-8 bytes convert both ways for every sequence length and for
 * NUL, and that each converter returns false on malformed UTF-8 or unpaired surrogates; units are
 * shown in hex through HexOfUnits.
 */
#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/dw_test_support.h"

namespace {

TEST(Utf8Text, EncodesAndDecodesEveryLengthOfSequence)
{
    // Each pair sits on a length boundary: U+007F is the last one-byte form, U+0080 the first
    // two-byte one, and D800 DC00 (U+10000) and DBFF DFFF (U+10FFFF) are the first and last
    // four-byte forms.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"a\x7f", "a\x7f"},
        {u"\x80\x7ff", "\xc2\x80\xdf\xbf"},
        {u"\x800\xffff", "\xe0\xa0\x80\xef\xbf\xbf"},
        {u"\xd800\xdc00\xdbff\xdfff", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        {std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ASSERT_TRUE(EncodeUtf8Text(c.first.data(), c.first.size(), &bytes)) << HexOfUnits(c.first);
        EXPECT_EQ(bytes, c.second) << HexOfUnits(c.first);
        std::u16string units;
        ASSERT_TRUE(DecodeUtf8Text(c.second.data(), c.second.size(), &units)) << HexOfUnits(c.first);
        EXPECT_EQ(HexOfUnits(units), HexOfUnits(c.first));
    }
}

TEST(Utf8Text, RefusesWhatIsNotStrictUtf8AndLoneSurrogates)
{
    // Overlong forms, an encoded surrogate, a code point past U+10FFFF, cut-off sequences, a stray
    // continuation byte, FF, and a lead byte followed by a plain letter.
    for (const std::string bytes : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "a\xe2\x82",
                                    "\x80", "\xff", "\xc3z"}) {
        std::u16string units;
        EXPECT_FALSE(DecodeUtf8Text(bytes.data(), bytes.size(), &units)) << "took " << HexOfUnits(units);
    }
    // A high surrogate at the end, a lone low one, a high one followed by a letter, and a pair in
    // reversed order.
    for (const std::u16string units : {u"\xd800", u"a\xdc00", u"\xd800z", u"\xdc00\xd800"}) {
        std::string bytes;
        EXPECT_FALSE(EncodeUtf8Text(units.data(), units.size(), &bytes)) << HexOfUnits(units);
    }
}

}  // namespace
