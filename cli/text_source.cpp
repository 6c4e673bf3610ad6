/*
 * Turns each chunk of the input into DW items or UTF-16 units along one of three paths: bytes
 * widened one to one, the TextDecoder, or a system code page decoder. StartTextSource picks the
 * path. ConvertText or DecodeText then take the chunks in order, FinishText or FinishDecodedText
 * flush what the decoders still hold, and StopTextSource closes the code page. Under auto with a
 * fallback, DecideAuto looks at each chunk until the first byte outside ASCII and may then switch
 * to the ANSI code page. taken counts the bytes handed in, so code page errors give offsets in the
 * whole text.
 */
#include "cli/text_source.h"

#include <algorithm>

#include "core/dw_notation.h"
#include "core/dw_syntax.h"
#include "core/text_dw.h"
#include "core/utf16_dw.h"

namespace {

std::string NameOfSource(const TextSource& source)
{
    // An open code page is either the one --from named or the auto fallback.
    if (source.codePage != nullptr) {
        return "code page " + std::to_string(source.from.kind == SourceKind::CodePage ? source.from.codePage
                                                                                        : source.fallback);
    }
    // A decoder still at Auto is named UTF-8, and any encoding that is neither UTF-8 nor Latin-1
    // is named UTF-16.
    const InputEncoding encoding = source.decoder.encoding == InputEncoding::Auto ? InputEncoding::Utf8
                                                                                  : source.decoder.encoding;
    return encoding == InputEncoding::Utf8 ? "UTF-8" : encoding == InputEncoding::Latin1 ? "Latin-1" : "UTF-16";
}

std::string DescribeDecoderError(const TextSource& source)
{
    std::string message = std::string(source.decoder.error) + " at byte offset " +
                          std::to_string(source.decoder.errorOffset);
    // The --from hint is added only when --from was auto and the decoder is reading UTF-8; an
    // encoding the user named gets no hint.
    if (source.from.kind == SourceKind::Decoder && source.from.encoding == InputEncoding::Auto &&
        source.decoder.encoding == InputEncoding::Utf8) {
        message += ": the text is not UTF-8; --from names its encoding (latin1, cpNNNN, utf-16le, ...)";
    }
    return message;
}

char* ItemsRoom(TextSource* source, size_t units)
{
    // The buffer grows to the most items this many units can give in the style but never shrinks,
    // so one buffer serves every chunk.
    const size_t room = MaxTextDwItemsLength(units, source->style);
    if (source->items.size() < room) {
        source->items.resize(room);
    }
    return source->items.data();
}

// The window from the first byte outside ASCII on: valid UTF-8, a character cut off by the
// window's end counting as valid unless the text ends there.
bool IsUtf8Window(const char* data, size_t length, bool textEnds)
{
    // A fresh decoder is used, so the source's own decoder state is left untouched by the check.
    TextDecoder check;
    StartTextDecoder(&check, InputEncoding::Utf8);
    std::vector<char16_t> units(MaxDecodedUnits(length));
    if (DecodeTextBlock(&check, data, length, units.data()) == nullptr) {
        return false;
    }
    // Without textEnds, a character cut at the window's end stays pending in the decoder and
    // counts as valid; only at the end of the text does FinishTextDecoder reject it.
    return !textEnds || FinishTextDecoder(&check, units.data()) != nullptr;
}

bool OpenFallback(TextSource* source, std::string* refusal)
{
    std::string why;
    source->codePage = OpenCodePage(source->fallback, &why);
    if (source->codePage == nullptr) {
        *refusal = "the text is not UTF-8, and the ANSI code page cannot be read: " + why;
        return false;
    }
    // taken has not yet been advanced for the current chunk, so this is the offset of the chunk's
    // first byte. The whole chunk, ASCII prefix included, goes to the code page from there.
    source->codePageStart = source->taken;
    return true;
}

bool DecideAuto(TextSource* source, const char* data, size_t length, bool ended, std::string* refusal)
{
    const size_t first = FindNonAsciiByte(data, length);
    // A chunk of only ASCII leaves deciding on, so the next chunk is tested in turn.
    if (first == length) {
        return true;
    }
    // From here the choice is final, whichever way it falls.
    source->deciding = false;
    // A byte order mark at the very start of the text keeps the decoder.
    if (source->taken == 0 && MeasureByteOrderMark(data, length) > 0) {
        return true;
    }
    // Example: with the first byte outside ASCII at 100 in a 1000-byte chunk, the window is 900
    // bytes; it is capped at kDecisionWindow (262144).
    const size_t window = length - first < kDecisionWindow ? length - first : kDecisionWindow;
    // The window counts as the text's end only when it reaches the end of the last chunk. A
    // character cut by the cap or by a chunk boundary is therefore not held against UTF-8.
    if (IsUtf8Window(data + first, window, ended && first + window == length)) {
        return true;
    }
    return OpenFallback(source, refusal);
}

bool DecodeCodePageText(TextSource* source, const char* data, size_t length, std::string* refusal)
{
    source->units.clear();
    uint64_t errorOffset = 0;
    if (!DecodeCodePage(source->codePage, data, length, &source->units, &errorOffset)) {
        *refusal = "byte offset " + std::to_string(source->codePageStart + errorOffset) + " is no character of " +
                   NameOfSource(*source) + "; --from names the text's encoding";
        return false;
    }
    return true;
}

bool FinishCodePageText(TextSource* source, std::string* refusal)
{
    uint64_t errorOffset = 0;
    if (!FinishCodePage(source->codePage, &errorOffset)) {
        *refusal = "the text ends inside a character of " + NameOfSource(*source) + " at byte offset " +
                   std::to_string(source->codePageStart + errorOffset);
        return false;
    }
    return true;
}

bool ConvertCodePageText(TextSource* source, const char* data, size_t length, size_t* itemsLength,
                         std::string* refusal)
{
    if (!DecodeCodePageText(source, data, length, refusal)) {
        return false;
    }
    // The units are decoded first, so the item room is sized by their count rather than by the
    // byte count.
    char* items = ItemsRoom(source, source->units.size());
    *itemsLength = static_cast<size_t>(
        WriteUtf16DwItems(source->units.data(), source->units.size(), &source->itemsOnLine, items, source->style) -
        items);
    return true;
}

}  // namespace

bool BeginsAsConvertedText(const Source& from, const char* data, size_t length, std::string* line)
{
    std::u16string units;
    if (from.kind != SourceKind::Decoder) {
        // Bytes widen one to one, and the code pages keep ASCII as it is.
        units.assign(data, data + std::min(length, kDwNotationStartLength));
        return BeginsAsDwNotation(units.data(), units.size(), line);
    }
    // A byte at a time, so that a byte past the first line that is no character of the encoding
    // does not hide the line.
    TextDecoder decoder;
    // One decoder steps through the bytes one at a time. The loop stops at the first byte the
    // decoder refuses, keeping the units decoded before it, or once kDwNotationStartLength units
    // are there.
    StartTextDecoder(&decoder, from.encoding);
    char16_t decoded[MaxDecodedUnits(1)];
    size_t taken = 0;
    for (; taken < length && units.size() < kDwNotationStartLength; ++taken) {
        char16_t* end = DecodeTextBlock(&decoder, data + taken, 1, decoded);
        if (end == nullptr) {
            break;
        }
        units.append(decoded, end);
    }
    // The decoder is flushed only when every byte was fed, so a character left pending at the end
    // of the data still counts.
    if (taken == length) {
        char16_t* end = FinishTextDecoder(&decoder, decoded);
        if (end != nullptr) {
            units.append(decoded, end);
        }
    }
    return BeginsAsDwNotation(units.data(), units.size(), line);
}

bool StartTextSource(const Source& from, DwItemStyle style, TextSource* source, std::string* why)
{
    source->from = from;
    source->style = style;
    StartTextDecoder(&source->decoder, from.encoding);
    if (from.kind == SourceKind::CodePage) {
        // A code page named by --from is opened at once; if the open fails, its reason comes back
        // in why.
        source->codePage = OpenCodePage(from.codePage, why);
        return source->codePage != nullptr;
    }
    if (from.kind == SourceKind::Decoder && from.encoding == InputEncoding::Auto) {
        // deciding is switched on only when the system has an ANSI code page (FallbackCodePage is
        // nonzero); otherwise auto stays with the decoder.
        source->fallback = FallbackCodePage();
        source->deciding = source->fallback != 0;
    }
    return true;
}

void StopTextSource(TextSource* source)
{
    CloseCodePage(source->codePage);
    // With codePage null, the source no longer takes the code page path.
    source->codePage = nullptr;
}

bool NeedsMoreToDecide(const TextSource& source, const char* data, size_t length)
{
    if (!source.deciding) {
        return false;
    }
    const size_t first = FindNonAsciiByte(data, length);
    // Example: the first byte outside ASCII at 10 in a 1000-byte buffer leaves 990 < 262144, so
    // more is wanted. A buffer with no such byte needs nothing more, since ASCII reads the same
    // either way.
    return first < length && length - first < kDecisionWindow;
}

bool ConvertText(TextSource* source, const char* data, size_t length, bool ended, size_t* itemsLength,
                 std::string* refusal)
{
    if (source->deciding && !DecideAuto(source, data, length, ended, refusal)) {
        return false;
    }
    // taken is advanced only after the decision, so OpenFallback records the start of this very
    // chunk.
    source->taken += length;
    if (source->codePage != nullptr) {
        return ConvertCodePageText(source, data, length, itemsLength, refusal);
    }
    // The bytes and decoder paths size the items by the chunk's byte count.
    char* items = ItemsRoom(source, length);
    if (source->from.kind == SourceKind::Bytes) {
        *itemsLength =
            static_cast<size_t>(WriteDwItems(data, length, &source->itemsOnLine, items, source->style) - items);
        return true;
    }
    // A null result means the text is not in the encoding; decoder.error and errorOffset then hold
    // the reason.
    const char* end = WriteTextDwItems(&source->decoder, data, length, &source->itemsOnLine, items, source->style);
    if (end == nullptr) {
        *refusal = DescribeDecoderError(*source);
        return false;
    }
    *itemsLength = static_cast<size_t>(end - items);
    return true;
}

bool FinishText(TextSource* source, size_t* itemsLength, std::string* refusal)
{
    *itemsLength = 0;
    if (source->codePage != nullptr) {
        return FinishCodePageText(source, refusal);
    }
    if (source->from.kind == SourceKind::Bytes) {
        return true;
    }
    char* items = ItemsRoom(source, 0);
    const char* end = FinishTextDwItems(&source->decoder, &source->itemsOnLine, items, source->style);
    if (end == nullptr) {
        *refusal = DescribeDecoderError(*source);
        return false;
    }
    *itemsLength = static_cast<size_t>(end - items);
    return true;
}

bool DecodeText(TextSource* source, const char* data, size_t length, bool ended, std::string* refusal)
{
    if (source->deciding && !DecideAuto(source, data, length, ended, refusal)) {
        return false;
    }
    source->taken += length;
    if (source->codePage != nullptr) {
        return DecodeCodePageText(source, data, length, refusal);
    }
    if (source->from.kind == SourceKind::Bytes) {
        // Each byte becomes one UTF-16 unit of the same value.
        source->units.assign(reinterpret_cast<const unsigned char*>(data),
                             reinterpret_cast<const unsigned char*>(data) + length);
        return true;
    }
    // The buffer is sized for the most units the bytes can give, then cut to what was decoded.
    source->units.resize(MaxDecodedUnits(length));
    const char16_t* end = DecodeTextBlock(&source->decoder, data, length, &source->units[0]);
    if (end == nullptr) {
        *refusal = DescribeDecoderError(*source);
        return false;
    }
    source->units.resize(static_cast<size_t>(end - source->units.data()));
    return true;
}

bool FinishDecodedText(TextSource* source, std::string* refusal)
{
    // Cleared first, so the code page and bytes paths leave no units behind from the last chunk.
    source->units.clear();
    if (source->codePage != nullptr) {
        return FinishCodePageText(source, refusal);
    }
    if (source->from.kind == SourceKind::Bytes) {
        return true;
    }
    // Room for whatever the decoder still holds, cut afterwards to what it actually flushed.
    source->units.resize(MaxDecodedUnits(0));
    const char16_t* end = FinishTextDecoder(&source->decoder, &source->units[0]);
    if (end == nullptr) {
        *refusal = DescribeDecoderError(*source);
        return false;
    }
    source->units.resize(static_cast<size_t>(end - source->units.data()));
    return true;
}
