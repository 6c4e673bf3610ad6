/*
 * Turns text in UTF-8, code page 1252 or Latin-1 into UTF-16 code units and appends them as DW
 * items, chunk by chunk. A WideDwWriter, reset by StartWideDwWriter, carries the byte offset, the
 * items on the open line and any UTF-8 sequence cut by a chunk's end; WriteWideDwItems takes each
 * chunk, FinishWideDwItems follows the last.
 */
#include "convert/wide_text.h"

#include "convert/dw_notation.h"
#include "convert/utf16_dw.h"

namespace {

// Code page 1252 differs from Latin-1 only in 0x80-0x9F; its five unassigned bytes keep their
// C1 code points, as Windows converts them.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Past U+FFFF a surrogate pair is written: U+1F600 gives above 0xF600, so 0xD83D then 0xDE00.
void WriteCodePoint(uint32_t codePoint, std::u16string* units)
{
    if (codePoint < 0x10000) {
        *units += static_cast<char16_t>(codePoint);
        return;
    }
    const uint32_t above = codePoint - 0x10000;
    *units += static_cast<char16_t>(0xD800 + (above >> 10));
    *units += static_cast<char16_t>(0xDC00 + (above & 0x3FF));
}

// The chunk's code units go to the one routine that writes UTF-16 items.
void AppendItems(WideDwWriter* writer, const std::u16string& units, std::string* out)
{
    const size_t start = out->size();
    const size_t length = MeasureUtf16DwItems(units.data(), units.size(), writer->itemsOnLine);
    // The slack lets the writers store past the measured end; the next resize trims back to the
    // measure, which starts from the open line's position so breaks inside this chunk are counted.
    out->resize(start + length + kDwWriteSlack);
    WriteUtf16DwItems(units.data(), units.size(), &writer->itemsOnLine, &(*out)[start]);
    out->resize(start + length);
}

bool StartSequence(WideDwWriter* writer, unsigned char byte)
{
    writer->sequenceStart = writer->offset;
    // Only C2-DF, E0-EF and F0-F4 lead a sequence; C0, C1, F5-FF and stray continuation bytes are
    // refused.
    if (byte >= 0xC2 && byte <= 0xDF) {
        writer->codePoint = byte & 0x1Fu;
        writer->continuationsLeft = 1;
        writer->lowest = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        writer->codePoint = byte & 0x0Fu;
        writer->continuationsLeft = 2;
        writer->lowest = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        writer->codePoint = byte & 0x07u;
        writer->continuationsLeft = 3;
        writer->lowest = 0x10000;
    } else {
        return false;
    }
    return true;
}

// Overlong forms, surrogates and code points past U+10FFFF show in the partial value as soon as
// enough bits are in, so the sequence is refused at its first offending byte.
bool AddContinuation(WideDwWriter* writer, unsigned char byte)
{
    if ((byte & 0xC0) != 0x80) {
        return false;
    }
    writer->codePoint = writer->codePoint << 6 | (byte & 0x3Fu);
    --writer->continuationsLeft;
    // least and highest bound every code point the remaining continuations could complete: E0 80
    // leaves highest 0x40, not above 0x800, so overlong; ED A0 gives least 0xD800, a surrogate; F4
    // 90 gives least 0x110000.
    const uint32_t highest = (writer->codePoint + 1) << (6 * writer->continuationsLeft);
    const uint32_t least = writer->codePoint << (6 * writer->continuationsLeft);
    if (highest <= writer->lowest || least > 0x10FFFF) {
        return false;
    }
    return !(least >= 0xD800 && least <= 0xDFFF);
}

bool WriteUtf8Byte(WideDwWriter* writer, unsigned char byte, std::u16string* units)
{
    if (writer->continuationsLeft == 0) {
        if (byte < 0x80) {
            *units += static_cast<char16_t>(byte);
            return true;
        }
        return StartSequence(writer, byte);
    }
    if (!AddContinuation(writer, byte)) {
        return false;
    }
    if (writer->continuationsLeft == 0) {
        WriteCodePoint(writer->codePoint, units);
    }
    return true;
}

}  // namespace

// Names match exactly; an unknown one leaves encoding as it was.
bool ParseTextEncoding(const std::string& name, TextEncoding* encoding)
{
    if (name == "utf-8") {
        *encoding = TextEncoding::Utf8;
    } else if (name == "cp1252") {
        *encoding = TextEncoding::Cp1252;
    } else if (name == "latin1") {
        *encoding = TextEncoding::Latin1;
    } else {
        return false;
    }
    return true;
}

void StartWideDwWriter(WideDwWriter* writer, TextEncoding encoding)
{
    *writer = WideDwWriter{};
    writer->encoding = encoding;
}

bool WriteWideDwItems(WideDwWriter* writer, const char* text, size_t length, std::string* out, uint64_t* errorOffset)
{
    std::u16string units;
    bool ok = true;
    for (size_t i = 0; i < length && ok; ++i, ++writer->offset) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Read before the byte is handled, so a bad byte inside a sequence is reported at its lead
        // byte, a bad lead byte at its own offset.
        const bool inSequence = writer->continuationsLeft != 0;
        if (writer->encoding == TextEncoding::Latin1) {
            units += static_cast<char16_t>(byte);
        } else if (writer->encoding == TextEncoding::Cp1252) {
            units += static_cast<char16_t>(byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte);
        } else if (!WriteUtf8Byte(writer, byte, &units)) {
            *errorOffset = inSequence ? writer->sequenceStart : writer->offset;
            ok = false;
        }
    }
    // Units decoded before a failure are still appended.
    AppendItems(writer, units, out);
    return ok;
}

bool FinishWideDwItems(const WideDwWriter* writer, uint64_t* errorOffset)
{
    // A sequence left open by the last chunk is reported at its lead byte.
    if (writer->continuationsLeft != 0) {
        *errorOffset = writer->sequenceStart;
        return false;
    }
    return true;
}
