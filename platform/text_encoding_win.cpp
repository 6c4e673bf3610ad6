#include "platform/text_encoding_win.h"

#include <algorithm>
#include <cstdint>

#include "core/text_decode.h"
#include "core/utf8_text.h"

namespace {
const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";

bool StartsWith(const std::string& bytes, const char* mark, size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

// The editor never holds 2 GB of text, which is where the code page calls stop.
int CallLength(size_t length)
{
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

// The decoders fill a std::wstring or the editor's std::u16string: on Windows both hold the same
// 16-bit units.
template <typename Text>
void DecodeAnsi(const char* bytes, size_t length, Text* text)
{
    static_assert(sizeof(typename Text::value_type) == sizeof(wchar_t), "UTF-16 code units");
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes, CallLength(length), nullptr, 0);
    text->assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes, CallLength(length), reinterpret_cast<wchar_t*>(&(*text)[0]), size);
}

std::wstring DecodeAnsi(const char* bytes, size_t length)
{
    std::wstring text;
    DecodeAnsi(bytes, length, &text);
    return text;
}

// Every character must map to the code page without a best-fit stand-in or the default
// character, and the bytes must read back as the same text: in some code pages (932 among them)
// more than one character maps to the same bytes.
bool EncodeAnsi(const std::wstring& text, std::string* bytes)
{
    bytes->clear();
    if (text.empty())
        return true;
    // A UTF-8 code page takes neither the flag nor the default-character report.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
    const int length = CallLength(text.size());
    const int size = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, reportDefault);
    if (size <= 0 || usedDefault)
        return false;
    bytes->assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), length, &(*bytes)[0], size, nullptr, reportDefault);
    return !usedDefault && DecodeAnsi(bytes->data(), bytes->size()) == text;
}

template <typename Text>
void DecodeUtf16(const std::string& bytes, bool bigEndian, Text* text)
{
    using Unit = typename Text::value_type;
    text->clear();
    text->reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(bytes[i]);
        const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
        text->push_back(static_cast<Unit>(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
}

std::wstring DecodeUtf16(const std::string& bytes, bool bigEndian)
{
    std::wstring text;
    DecodeUtf16(bytes, bigEndian, &text);
    return text;
}

void EncodeUtf16(const std::wstring& text, bool bigEndian, std::string* bytes)
{
    bytes->assign(bigEndian ? kUtf16BeMark : kUtf16LeMark, 2);
    bytes->reserve(2 + text.size() * 2);
    for (wchar_t unit : text) {
        const char high = static_cast<char>(static_cast<unsigned>(unit) >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes->push_back(bigEndian ? high : low);
        bytes->push_back(bigEndian ? low : high);
    }
}

// What Open makes of the bytes must be `text` again, so that a saved file never reads back as
// something else (ANSI bytes that happen to be UTF-8, a text that begins with U+FEFF).
bool EncodeReadingBack(const std::wstring& text, FileEncoding encoding, std::string* bytes)
{
    if (!EncodeFileText(text, encoding, bytes))
        return false;
    std::u16string back;
    DecodeOpenedFile(*bytes, &back);
    return back.size() == text.size() && std::equal(back.begin(), back.end(), text.begin());
}
}  // namespace

bool DecodeUtf8(const char* bytes, size_t length, std::wstring* text, bool* multiByte)
{
    std::u16string units;
    if (!DecodeUtf8Text(bytes, length, &units)) {
        return false;
    }
    text->assign(units.begin(), units.end());
    *multiByte = FindNonAsciiByte(bytes, length) < length;
    return true;
}

bool EncodeUtf8(const std::wstring& text, std::string* bytes)
{
    return EncodeUtf8Text(text.data(), text.size(), bytes);
}

FileEncoding DetectFileEncoding(const std::string& bytes)
{
    std::u16string text;
    return DecodeOpenedFile(bytes, &text);
}

FileEncoding DecodeOpenedFile(const std::string& bytes, std::u16string* text)
{
    if (StartsWith(bytes, kUtf8Mark, 3) && DecodeUtf8Text(bytes.data() + 3, bytes.size() - 3, text))
        return FileEncoding::Utf8Bom;
    // An odd length is a file cut short: as ANSI bytes, its last byte is kept.
    const bool evenLength = bytes.size() % 2 == 0;
    const bool utf16Le = StartsWith(bytes, kUtf16LeMark, 2), utf16Be = StartsWith(bytes, kUtf16BeMark, 2);
    if (evenLength && (utf16Le || utf16Be)) {
        DecodeUtf16(bytes, utf16Be, text);
        return utf16Be ? FileEncoding::Utf16Be : FileEncoding::Utf16Le;
    }
    // Plain ASCII is read as ANSI, as a text without a multi-byte sequence always was.
    const bool multiByte = FindNonAsciiByte(bytes.data(), bytes.size()) < bytes.size();
    if (multiByte && DecodeUtf8Text(bytes.data(), bytes.size(), text))
        return FileEncoding::Utf8;
    DecodeAnsi(bytes.data(), bytes.size(), text);
    return FileEncoding::Ansi;
}

std::wstring DecodeFileText(const std::string& bytes, FileEncoding encoding)
{
    std::wstring text;
    bool multiByte = false;
    switch (encoding) {
    case FileEncoding::Utf8:
        if (DecodeUtf8(bytes.data(), bytes.size(), &text, &multiByte))
            return text;
        break;
    case FileEncoding::Utf8Bom:
        if (bytes.size() >= 3 && DecodeUtf8(bytes.data() + 3, bytes.size() - 3, &text, &multiByte))
            return text;
        break;
    case FileEncoding::Utf16Le: return DecodeUtf16(bytes, false);
    case FileEncoding::Utf16Be: return DecodeUtf16(bytes, true);
    case FileEncoding::None:
    case FileEncoding::Ansi: break;
    }
    return DecodeAnsi(bytes.data(), bytes.size());
}

bool EncodeFileText(const std::wstring& text, FileEncoding encoding, std::string* bytes)
{
    bytes->clear();
    std::string body;
    switch (encoding) {
    case FileEncoding::None: return false;
    case FileEncoding::Ansi: return EncodeAnsi(text, bytes);
    case FileEncoding::Utf8: return EncodeUtf8(text, bytes);
    case FileEncoding::Utf8Bom:
        if (!EncodeUtf8(text, &body))
            return false;
        *bytes = kUtf8Mark + body;
        return true;
    case FileEncoding::Utf16Le: EncodeUtf16(text, false, bytes); return true;
    case FileEncoding::Utf16Be: EncodeUtf16(text, true, bytes); return true;
    }
    return false;
}

FileEncoding EncodeTextForSave(const std::wstring& text, FileEncoding opened, std::string* bytes)
{
    if (opened != FileEncoding::None && EncodeReadingBack(text, opened, bytes))
        return opened;
    if (EncodeReadingBack(text, FileEncoding::Ansi, bytes))
        return FileEncoding::Ansi;
    if (EncodeReadingBack(text, FileEncoding::Utf8Bom, bytes))
        return FileEncoding::Utf8Bom;
    // UTF-16 carries any sequence of units, a lone surrogate too.
    EncodeFileText(text, FileEncoding::Utf16Le, bytes);
    return FileEncoding::Utf16Le;
}

std::string FileEncodingName(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::None: return "";
    case FileEncoding::Ansi: return "ANSI";
    case FileEncoding::Utf8: return "UTF-8";
    case FileEncoding::Utf8Bom: return "UTF-8 with BOM";
    case FileEncoding::Utf16Le: return "UTF-16 LE";
    case FileEncoding::Utf16Be: return "UTF-16 BE";
    }
    return "";
}

std::string DescribeFileEncoding(FileEncoding encoding, FileEncoding was)
{
    if (was == FileEncoding::None || was == encoding)
        return FileEncodingName(encoding);
    return FileEncodingName(encoding) + " (was " + FileEncodingName(was) + ")";
}
