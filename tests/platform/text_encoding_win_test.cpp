#include "platform/text_encoding_win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/win_test_support.h"

namespace {
std::string Units(const std::wstring& text)
{
    std::string units;
    for (wchar_t unit : text)
        units += std::to_string(static_cast<unsigned>(unit)) + ' ';
    return units;
}

std::string Name(FileEncoding encoding)
{
    return encoding == FileEncoding::None ? "None" : FileEncodingName(encoding);
}

// The system's own ANSI form of `text`, or nothing when the code page lacks a character of it.
std::string SystemAnsi(const std::wstring& text)
{
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, &usedDefault);
    return bytes;
}

// A text in the script of the code page the test runs under, which its ANSI bytes hold and which
// is not valid UTF-8 in those bytes.
std::wstring TextOfTheCodePage()
{
    switch (GetACP()) {
    case 1251: return L"\x041F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440!\r\n\x20AC 5";  // Привет, мир! € 5
    case 932: return L"\x65E5\x672C\x8A9E\x306E\x30C6\x30AD\x30B9\x30C8\r\n\xFF76\xFF85";  // 日本語のテキスト ｶﾅ
    default: return L"caf\x00E9 \x20AC 5\r\n\x00FF\x00E0";  // café € 5 ÿà
    }
}
}  // namespace

// The tests whose names hold "Unicode" also run under the code pages 1251 and 932; this one
// shows that those runs get the code page they ask for.
TEST(TextEncodingUnicode, RunsUnderTheCodePageItWasGiven)
{
    const char* expected = std::getenv("TESSIVAR_EXPECT_ACP");
    if (expected == nullptr)
        GTEST_SKIP() << "no code page asked for; running under " << GetACP();
    EXPECT_EQ(std::to_string(GetACP()), expected);
}

TEST(TextEncodingUnicode, OpenReadsTheMarkAndValidUtf8AndTakesEverythingElseAsAnsi)
{
    struct Case {
        const char* what;
        std::string bytes;
        FileEncoding encoding;
        std::wstring text;  // for the Unicode forms
    };
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\r\n", FileEncoding::Utf8Bom, L"\x041F\x0440\x0438\r\n"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", FileEncoding::Utf8Bom, L""},
        {"UTF-8 mark before ASCII", "\xEF\xBB\xBF" "abc", FileEncoding::Utf8Bom, L"abc"},
        {"UTF-8 without mark", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80!", FileEncoding::Utf8,
         L"\x65E5\x672C \xD83D\xDE00!"},
        {"UTF-16 LE", std::string("\xFF\xFE" "A\0\x1F\x04\x3D\xD8\x00\xDE", 10), FileEncoding::Utf16Le,
         L"A\x041F\xD83D\xDE00"},
        {"UTF-16 BE", std::string("\xFE\xFF\0A\x04\x1F\xD8\x3D\xDE\x00", 10), FileEncoding::Utf16Be,
         L"A\x041F\xD83D\xDE00"},
        {"UTF-16 LE with a lone surrogate", std::string("\xFF\xFE\x00\xD8x\0", 6), FileEncoding::Utf16Le,
         L"\xD800x"},
        {"UTF-16 mark alone", "\xFF\xFE", FileEncoding::Utf16Le, L""},
        {"empty", "", FileEncoding::Ansi, L""},
        {"ASCII", "plain\r\ntext\t\x7F", FileEncoding::Ansi, L""},
        {"NUL and ASCII", std::string("a\0b", 3), FileEncoding::Ansi, L""},
        {"UTF-16 LE cut short", std::string("\xFF\xFE" "A\0B", 5), FileEncoding::Ansi, L""},
        {"UTF-16 BE cut short", std::string("\xFE\xFF\0", 3), FileEncoding::Ansi, L""},
        {"UTF-8 mark then a broken sequence", "\xEF\xBB\xBF" "ab\xC3", FileEncoding::Ansi, L""},
        {"lone continuation byte", "caf\xA9", FileEncoding::Ansi, L""},
        {"sequence cut at the end", "ok \xE6\x97", FileEncoding::Ansi, L""},
        {"sequence cut by ASCII", "\xE6\x97x\xA5", FileEncoding::Ansi, L""},
        {"overlong form", "\xC0\xAF \xC3\xA9", FileEncoding::Ansi, L""},
        {"overlong three bytes", "\xE0\x80\xAF", FileEncoding::Ansi, L""},
        {"encoded surrogate", "\xED\xA0\x80", FileEncoding::Ansi, L""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", FileEncoding::Ansi, L""},
        {"bytes 0xF5 and up", "\xF5\x80\x80\x80", FileEncoding::Ansi, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileEncoding encoding = DetectFileEncoding(c.bytes);
        EXPECT_EQ(Name(encoding), Name(c.encoding)) << Hex(c.bytes);
        if (c.encoding == FileEncoding::Ansi)
            EXPECT_EQ(Units(DecodeFileText(c.bytes, encoding)), Units(DecodeFileText(c.bytes, FileEncoding::None)));
        else
            EXPECT_EQ(Units(DecodeFileText(c.bytes, encoding)), Units(c.text));
        // Open decodes once, to the same text.
        std::u16string opened;
        EXPECT_EQ(Name(DecodeOpenedFile(c.bytes, &opened)), Name(c.encoding));
        EXPECT_EQ(Units(std::wstring(opened.begin(), opened.end())), Units(DecodeFileText(c.bytes, encoding)));
    }
}

// Every form Open reads comes back byte for byte from an unchanged text, ANSI included, in each
// code page the tests run under.
TEST(TextEncodingUnicode, AnOpenedFileSavesBackByteForByte)
{
    const std::wstring ansiText = TextOfTheCodePage();
    const std::string ansiBytes = SystemAnsi(ansiText);
    ASSERT_FALSE(ansiBytes.empty()) << "the code page " << GetACP() << " lacks the sample text";
    struct Case {
        const char* what;
        std::string bytes;
        FileEncoding encoding;
    };
    const Case cases[] = {
        {"ANSI in the code page's script", ansiBytes, FileEncoding::Ansi},
        {"ASCII", "plain\r\ntext", FileEncoding::Ansi},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xCE\xB1\xCE\xB2 \xE2\x82\xAC\r\n\xF0\x9F\x98\x80", FileEncoding::Utf8Bom},
        {"UTF-8 without mark", "\xCE\xB1\xCE\xB2 \xE2\x82\xAC\r\n\xF0\x9F\x98\x80", FileEncoding::Utf8},
        {"UTF-8 holding only characters of the code page", "caf\xC3\xA9", FileEncoding::Utf8},
        {"UTF-8 beginning with U+FEFF after its mark", "\xEF\xBB\xBF\xEF\xBB\xBFx", FileEncoding::Utf8Bom},
        {"UTF-16 LE", std::string("\xFF\xFE\x1F\x04\r\0\n\0\x3D\xD8\x00\xDE", 12), FileEncoding::Utf16Le},
        {"UTF-16 BE", std::string("\xFE\xFF\x04\x1F\0\r\0\n\xD8\x3D\xDE\x00", 12), FileEncoding::Utf16Be},
        {"UTF-16 LE of ASCII", std::string("\xFF\xFE" "a\0", 4), FileEncoding::Utf16Le},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Name(DetectFileEncoding(c.bytes)), Name(c.encoding)) << Hex(c.bytes);
        const std::wstring text = DecodeFileText(c.bytes, c.encoding);
        std::string saved;
        EXPECT_EQ(Name(EncodeTextForSave(text, c.encoding, &saved)), Name(c.encoding));
        EXPECT_EQ(Hex(saved), Hex(c.bytes));
    }
    EXPECT_EQ(Units(DecodeFileText(ansiBytes, FileEncoding::Ansi)), Units(ansiText));
}

// A typed text, or one that no longer fits its file's encoding, is written as ANSI when the code
// page holds it exactly, else as UTF-8 with a mark; whatever is written reads back as the text.
TEST(TextEncodingUnicode, SaveChoosesAnEncodingThatHoldsEveryCharacter)
{
    struct Case {
        const char* what;
        std::wstring text;
        FileEncoding opened;
        std::vector<UINT> ansiIn;  // the code pages that hold the text; elsewhere UTF-8 with a mark
    };
    const Case cases[] = {
        {"empty", L"", FileEncoding::None, {1252, 1251, 932}},
        {"ASCII", L"dw \"a\",13,10\r\n\t~\\", FileEncoding::None, {1252, 1251, 932}},
        {"Western", L"caf\x00E9", FileEncoding::None, {1252}},
        // 932 holds Greek and Cyrillic letters too.
        {"Cyrillic", L"\x041F\x0440\x0438\x0432\x0435\x0442", FileEncoding::None, {1251, 932}},
        {"Japanese", L"\x65E5\x672C\x8A9E", FileEncoding::None, {932}},
        {"euro sign", L"\x20AC", FileEncoding::None, {1252, 1251}},
        {"Greek", L"\x03B1\x03B2\x03B3", FileEncoding::None, {932}},
        {"Thai", L"\x0E01\x0E02", FileEncoding::None, {}},
        {"emoji", L"\xD83D\xDE00", FileEncoding::None, {}},
        {"scripts mixed", L"\x041F \x65E5 \x00E9", FileEncoding::None, {}},
        // Best-fit stand-ins: a letter without its accent, the yen sign as a backslash in 932,
        // the wave dash as the fullwidth tilde's bytes in 932.
        {"letter with a stand-in", L"\x0101", FileEncoding::None, {}},
        {"yen sign", L"\x00A5", FileEncoding::None, {1252}},
        {"wave dash", L"\x301C", FileEncoding::None, {}},
        {"fullwidth tilde", L"\xFF5E", FileEncoding::None, {932}},
        // Written as ANSI, these bytes would read back as UTF-8 or as a mark.
        {"ANSI that reads as UTF-8", L"\x00C3\x00A9", FileEncoding::None, {}},
        {"ANSI that reads as a UTF-16 mark", L"\x00FF\x00FE" L"ab", FileEncoding::None, {}},
        {"pasted into an ANSI file", L"abc \x041F \x65E5", FileEncoding::Ansi, {932}},
        {"emoji pasted into an ANSI file", L"abc \xD83D\xDE00", FileEncoding::Ansi, {}},
        {"pasted into an ASCII file", L"abc \x20AC", FileEncoding::Ansi, {1252, 1251}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ansi = false;
        for (UINT codePage : c.ansiIn)
            ansi = ansi || codePage == GetACP();
        // The code pages the tests use are the ones listed; any other gets what the system says.
        if (GetACP() != 1252 && GetACP() != 1251 && GetACP() != 932)
            ansi = !SystemAnsi(c.text).empty() || c.text.empty();
        std::string bytes;
        const FileEncoding encoding = EncodeTextForSave(c.text, c.opened, &bytes);
        EXPECT_EQ(Name(encoding), Name(ansi ? FileEncoding::Ansi : FileEncoding::Utf8Bom)) << "code page " << GetACP();
        EXPECT_EQ(Units(DecodeFileText(bytes, DetectFileEncoding(bytes))), Units(c.text)) << Hex(bytes);
    }
}

// The one text UTF-8 cannot carry: a lone surrogate, which the editor can hold when pasted.
TEST(TextEncodingUnicode, SaveWritesALoneSurrogateAsUtf16)
{
    for (FileEncoding opened : {FileEncoding::None, FileEncoding::Ansi, FileEncoding::Utf8, FileEncoding::Utf8Bom}) {
        SCOPED_TRACE(Name(opened));
        const std::wstring text = L"a\xD800" L"b\xDC00";
        std::string bytes;
        EXPECT_EQ(Name(EncodeTextForSave(text, opened, &bytes)), Name(FileEncoding::Utf16Le));
        EXPECT_EQ(Hex(bytes), Hex(std::string("\xFF\xFE" "a\0\x00\xD8" "b\0\x00\xDC", 10)));
    }
    std::string bytes;
    EXPECT_EQ(Name(EncodeTextForSave(L"\xDC00", FileEncoding::Utf16Be, &bytes)), Name(FileEncoding::Utf16Be));
    EXPECT_EQ(Hex(bytes), Hex(std::string("\xFE\xFF\xDC\x00", 4)));
}

TEST(TextEncoding, Utf8EncodingMatchesTheSystems)
{
    const std::wstring text = L"a\x007F\x0080\x07FF\x0800\xFFFF\xD800\xDC00\xDBFF\xDFFF\x00E9";
    std::string mine;
    ASSERT_TRUE(EncodeUtf8(text, &mine));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string system(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &system[0], size, nullptr, nullptr);
    EXPECT_EQ(Hex(mine), Hex(system));
    std::wstring back;
    bool multiByte = false;
    ASSERT_TRUE(DecodeUtf8(mine.data(), mine.size(), &back, &multiByte));
    EXPECT_TRUE(multiByte);
    EXPECT_EQ(Units(back), Units(text));
}

TEST(TextEncoding, StatusNamesTheEncodingAndWhatASaveChanged)
{
    struct Case {
        FileEncoding encoding, was;
        const char* shown;
    };
    const Case cases[] = {
        {FileEncoding::None, FileEncoding::None, ""},
        {FileEncoding::Ansi, FileEncoding::None, "ANSI"},
        {FileEncoding::Utf8, FileEncoding::Utf8, "UTF-8"},
        {FileEncoding::Utf8Bom, FileEncoding::Ansi, "UTF-8 with BOM (was ANSI)"},
        {FileEncoding::Utf16Le, FileEncoding::Utf8, "UTF-16 LE (was UTF-8)"},
        {FileEncoding::Utf16Be, FileEncoding::None, "UTF-16 BE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeFileEncoding(c.encoding, c.was), c.shown);
}
