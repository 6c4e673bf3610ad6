// The text decoders on any bytes: ours (convert/text_decode.h) and the system's code pages
// (cli/code_page.h).
#include <string>
#include <vector>

#include "cli/code_page.h"
#include "core/dw_decode.h"
#include "core/text_decode.h"
#include "core/utf16_dw.h"
#include "core/utf8_text.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The five encodings the block decoder is checked in; a mode byte past them picks a code page from
// kCodePages instead.
const InputEncoding kEncodings[] = {InputEncoding::Auto, InputEncoding::Utf8, InputEncoding::Utf16Le,
                                    InputEncoding::Utf16Be, InputEncoding::Latin1};
// Element count; with kCodePageCount it gives the modulus in CheckTextDecode, 5 + 7 = 12 choices.
constexpr unsigned kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];
// Single-byte and double-byte code pages and one of up to four bytes a character.
const unsigned kCodePages[] = {1252, 1251, 932, 936, 949, 950, 54936};
constexpr unsigned kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];

// One decoding's outcome: the UTF-16 units when accepted, else the offset and message of the
// refusal, with the other fields left at their defaults.
struct Decoded {
    bool accepted = true;
    std::u16string units;
    uint64_t errorOffset = 0;
    std::string error;

    // A one-line summary for a finding; an accepted result shows only its unit count, not the
    // units.
    std::string Describe() const
    {
        if (!accepted) {
            return "refused at " + std::to_string(errorOffset) + ": " + error;
        }
        return "accepted " + std::to_string(units.size()) + " units";
    }
};

// Two accepted results match on their units alone; two refusals match only with the same offset
// and the same message, so a split that moves where a refusal is reported counts as a difference.
bool SameDecoding(const Decoded& a, const Decoded& b)
{
    return a.accepted == b.accepted && (a.accepted ? a.units == b.units : a.errorOffset == b.errorOffset && a.error == b.error);
}

Decoded Refused(uint64_t offset, const std::string& error)
{
    Decoded decoded;
    decoded.accepted = false;
    decoded.errorOffset = offset;
    decoded.error = error;
    return decoded;
}

// Each block into a buffer of exactly the promised room, so a sanitizer sees any unit past it.
Decoded DecodeInBlocks(InputEncoding encoding, const std::vector<std::string>& blocks)
{
    TextDecoder decoder;
    StartTextDecoder(&decoder, encoding);
    Decoded decoded;
    for (const std::string& block : blocks) {
        // Fresh room for each block, sized by MaxDecodedUnits for this block alone; only the units
        // up to the returned end are appended, in order.
        std::vector<char16_t> units(MaxDecodedUnits(block.size()));
        const char16_t* end = DecodeTextBlock(&decoder, block.data(), block.size(), units.data());
        // A null end is a refusal: the remaining blocks and the finish step are skipped, and the
        // decoder's own offset and message are reported.
        if (end == nullptr) {
            return Refused(decoder.errorOffset, decoder.error);
        }
        decoded.units.append(units.data(), static_cast<size_t>(end - units.data()));
    }
    // FinishTextDecoder runs after the last block, even when there are no blocks, into the room
    // MaxDecodedUnits(0) promises; it can refuse too.
    std::vector<char16_t> units(MaxDecodedUnits(0));
    const char16_t* end = FinishTextDecoder(&decoder, units.data());
    if (end == nullptr) {
        return Refused(decoder.errorOffset, decoder.error);
    }
    decoded.units.append(units.data(), static_cast<size_t>(end - units.data()));
    return decoded;
}

Decoded DecodeCodePageInBlocks(unsigned codePage, const std::vector<std::string>& blocks)
{
    std::string why;
    // A code page that cannot be opened is a refusal at offset 0 carrying the reason OpenCodePage
    // gave.
    CodePageDecoder* decoder = OpenCodePage(codePage, &why);
    if (decoder == nullptr) {
        return Refused(0, why);
    }
    Decoded decoded;
    uint64_t errorOffset = 0;
    bool accepted = true;
    // The loop stops at the first block DecodeCodePage refuses; units from every accepted block
    // are appended to decoded.units in turn.
    for (size_t i = 0; i < blocks.size() && accepted; ++i) {
        accepted = DecodeCodePage(decoder, blocks[i].data(), blocks[i].size(), &decoded.units, &errorOffset);
    }
    // Finish runs only when every block was accepted; CloseCodePage runs on every path after a
    // successful open. Other refusals share one fixed message, so only their offsets can tell them
    // apart.
    accepted = accepted && FinishCodePage(decoder, &errorOffset);
    CloseCodePage(decoder);
    return accepted ? decoded : Refused(errorOffset, "not in the code page");
}

// UTF-8 as the standard's table of well-formed sequences has it, read independently of the
// decoder: the offset of a refusal is where the ill-formed sequence begins.
Decoded ReadUtf8(const std::string& text, uint64_t offset)
{
    Decoded decoded;
    const char* const malformed = "malformed UTF-8";
    for (size_t i = 0; i < text.size();) {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            decoded.units += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // length is the sequence's byte count; low and high bound its second byte, while later
        // continuation bytes always take 0x80..0xBF.
        int length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;  // the allowed range of the second byte
        // Leads 0x80..0xC1 and 0xF5..0xFF reach the final else and refuse: C0 and C1 could only
        // start overlong two-byte forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs A0 and up against overlong three-byte forms; ED stops at 9F so the
            // surrogates D800..DFFF are never encoded.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 needs 90 and up against overlong four-byte forms; F4 stops at 8F so nothing
            // passes U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return Refused(offset + i, malformed);
        }
        // The mask keeps the lead's payload bits: 0xFF >> 3 = 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        uint32_t codePoint = lead & (0xFFu >> (length + 1));
        for (int k = 1; k < length; ++k) {
            // A sequence cut by the end of the text gets its own message at the sequence's start:
            // "ok \xE6\x97" is refused at offset + 3.
            if (i + static_cast<size_t>(k) >= text.size()) {
                return Refused(offset + i, "the text ends inside a UTF-8 character");
            }
            const unsigned byte = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            // Any byte out of range, ASCII included, refuses at the lead's offset, not at the bad
            // byte's.
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) {
                return Refused(offset + i, malformed);
            }
            // Worked: E2 82 AC gives 0x02, then 0x02 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C =
            // 0x20AC.
            codePoint = codePoint << 6 | (byte & 0x3F);
        }
        if (codePoint < 0x10000) {
            decoded.units += static_cast<char16_t>(codePoint);
        } else {
            // Past the BMP a surrogate pair: U+1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D =
            // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            decoded.units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            decoded.units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
        i += static_cast<size_t>(length);
    }
    return decoded;
}

Decoded ReadUtf16(const std::string& text, uint64_t offset, bool bigEndian)
{
    // An odd length refuses before any unit is read, at the last byte: a 2-byte mark and 3 more
    // bytes give offset 2 + 3 - 1 = 4.
    if (text.size() % 2 != 0) {
        return Refused(offset + text.size() - 1, "the text ends in the middle of a UTF-16 code unit");
    }
    Decoded decoded;
    for (size_t i = 0; i < text.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(text[i]);
        const unsigned second = static_cast<unsigned char>(text[i + 1]);
        // Every pair of bytes becomes a unit as it stands, lone surrogates included; only the byte
        // count can refuse.
        decoded.units += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return decoded;
}

bool BeginsWith(const std::string& text, const char* mark)
{
    // compare clamps its length to the text, so a text shorter than the mark never matches.
    return text.compare(0, std::string(mark).size(), mark) == 0;
}

// What the text says in the encoding, the encoding it is read in (auto decided), and the bytes of
// the text proper (without a byte order mark that auto drops).
Decoded ReadIndependently(InputEncoding encoding, const std::string& text, InputEncoding* read, std::string* proper)
{
    *proper = text;
    // Auto tries the UTF-8 mark, then UTF-16 LE, then UTF-16 BE, and reads UTF-8 when none is
    // present; a found mark is dropped from proper.
    if (encoding == InputEncoding::Auto) {
        const char* const marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        const InputEncoding named[] = {InputEncoding::Utf8, InputEncoding::Utf16Le, InputEncoding::Utf16Be};
        encoding = InputEncoding::Utf8;
        for (int i = 0; i < 3; ++i) {
            if (BeginsWith(text, marks[i])) {
                encoding = named[i];
                *proper = text.substr(std::string(marks[i]).size());
                break;
            }
        }
    }
    *read = encoding;
    // The offset is the dropped mark's length (3, 2 or 0), so refusals inside the text proper are
    // positions in the whole input.
    const uint64_t offset = text.size() - proper->size();
    switch (encoding) {
    case InputEncoding::Utf8: return ReadUtf8(*proper, offset);
    case InputEncoding::Utf16Le: return ReadUtf16(*proper, offset, false);
    case InputEncoding::Utf16Be: return ReadUtf16(*proper, offset, true);
    default: break;
    }
    // Latin-1 reaches here: each byte is its own unit, so this reading never refuses.
    Decoded decoded;
    for (char byte : text) {
        decoded.units += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    return decoded;
}

// Low byte first, e.g. U+20AC gives AC 20; CheckRoundTrip expects the Utf16Le decoding of the
// notation to equal these bytes.
std::string Utf16LeBytes(const std::u16string& units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string DecodeNotation(const std::string& notation, WordEncoding encoding, std::string* error)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, encoding);
    std::string out;
    // FinishDwDecoder runs only when the chunk was accepted; on either refusal the message goes to
    // error and the output so far is still returned, so callers check both.
    if (!DecodeDwChunk(&decoder, notation.data(), notation.size(), &out) || !FinishDwDecoder(&decoder, &out)) {
        *error = decoder.error;
    }
    return out;
}

// The units converted to DW notation and decoded back as UTF-16 are the units again, and, for a
// text read as UTF-8 or UTF-16, decoded back in that encoding are the text's own bytes.
std::string CheckRoundTrip(InputEncoding read, const std::u16string& units, const std::string& proper)
{
    const std::string notation = ConvertUtf16ToDwNotation(units);
    std::string error;
    if (DecodeNotation(notation, WordEncoding::Utf16Le, &error) != Utf16LeBytes(units) || !error.empty()) {
        return "the units' notation does not decode back to them " + error;
    }
    // Latin-1 has no word encoding to decode back into, so only the round trip of the units
    // applies.
    if (read == InputEncoding::Latin1) {
        return "";
    }
    // ReadIndependently has already resolved Auto, so the last branch is UTF-16 BE.
    const WordEncoding back = read == InputEncoding::Utf8      ? WordEncoding::Utf8
                              : read == InputEncoding::Utf16Le ? WordEncoding::Utf16Le
                                                               : WordEncoding::Utf16Be;
    // Compared with proper, so a mark that Auto dropped is not expected back; error is still empty
    // here, since the first step returns on any message.
    if (DecodeNotation(notation, back, &error) != proper || !error.empty()) {
        return "the text's notation does not decode back to its bytes " + error;
    }
    return "";
}

// The whole-text pair: UTF-8 read as the block decoder reads it, and written back to the same
// bytes; any units written as UTF-8 unless they hold a lone surrogate, and read back.
std::string CheckWholeTextUtf8(InputEncoding read, const Decoded& decoded, const std::string& proper)
{
    std::u16string units;
    std::string bytes;
    // The whole-text decoder must accept and refuse the same texts as the block decoder and agree
    // on the units; an accepted text must then encode back to its exact bytes.
    if (read == InputEncoding::Utf8) {
        if (DecodeUtf8Text(proper.data(), proper.size(), &units) != decoded.accepted ||
            (decoded.accepted && units != decoded.units)) {
            return "DecodeUtf8Text reads the text otherwise: " + decoded.Describe();
        }
        if (decoded.accepted && (!EncodeUtf8Text(units.data(), units.size(), &bytes) || bytes != proper)) {
            return "EncodeUtf8Text does not give the text's bytes back";
        }
        return "";
    }
    // A refused text in another encoding has no units to write.
    if (!decoded.accepted) {
        return "";
    }
    bool lone = false;
    // A surrogate is lone unless it is a high unit followed by a low one; a pair steps i over its
    // low half. D800 DC00 pairs, while DC00 D800 is two lone units.
    for (size_t i = 0; i < decoded.units.size(); ++i) {
        const char16_t unit = decoded.units[i];
        const bool pairs = i + 1 < decoded.units.size() && IsHighSurrogate(unit) && IsLowSurrogate(decoded.units[i + 1]);
        lone = lone || (!pairs && (IsHighSurrogate(unit) || IsLowSurrogate(unit)));
        i += pairs ? 1 : 0;
    }
    // EncodeUtf8Text must succeed exactly when no lone surrogate is present, so a result equal to
    // lone is a mismatch either way.
    if (EncodeUtf8Text(decoded.units.data(), decoded.units.size(), &bytes) == lone) {
        return lone ? "EncodeUtf8Text takes a lone surrogate" : "EncodeUtf8Text refuses units without a lone surrogate";
    }
    if (!lone && (!DecodeUtf8Text(bytes.data(), bytes.size(), &units) || units != decoded.units)) {
        return "the units written as UTF-8 do not read back";
    }
    return "";
}

std::string CheckDecoder(InputEncoding encoding, const FuzzInput& input)
{
    // The whole input as one block is the reference, compared with the fuzzer's block sizes and
    // with one byte a block.
    const Decoded whole = DecodeInBlocks(encoding, {input.data});
    for (const std::vector<size_t>& sizes : {input.blockSizes, std::vector<size_t>{1}}) {
        const Decoded split = DecodeInBlocks(encoding, SplitIntoBlocks(input.data, sizes));
        if (!SameDecoding(whole, split)) {
            return std::string(InputEncodingName(encoding)) + " whole: " + whole.Describe() + "; in blocks: " +
                   split.Describe();
        }
    }
    std::string proper;
    InputEncoding read = encoding;
    // read gets the encoding the independent reading settled on (Auto resolved), and proper the
    // bytes after any mark; both feed the checks below.
    const Decoded independent = ReadIndependently(encoding, input.data, &read, &proper);
    if (!SameDecoding(whole, independent)) {
        return std::string(InputEncodingName(encoding)) + ": " + whole.Describe() + "; read independently: " +
               independent.Describe();
    }
    const std::string wholeText = CheckWholeTextUtf8(read, whole, proper);
    // A finding ends the check here, and so does a refused text, which has nothing to round-trip.
    if (!wholeText.empty() || !whole.accepted) {
        return wholeText;
    }
    return CheckRoundTrip(read, whole.units, proper);
}

std::string CheckCodePage(unsigned codePage, const FuzzInput& input)
{
    const Decoded whole = DecodeCodePageInBlocks(codePage, {input.data});
    for (const std::vector<size_t>& sizes : {input.blockSizes, std::vector<size_t>{1}}) {
        const Decoded split = DecodeCodePageInBlocks(codePage, SplitIntoBlocks(input.data, sizes));
        if (!SameDecoding(whole, split)) {
            return "cp" + std::to_string(codePage) + " whole: " + whole.Describe() + "; in blocks: " + split.Describe();
        }
    }
    // Code pages have no independent reading and no word encoding to decode back into, so an
    // accepted text gets only the round trip of its units.
    if (!whole.accepted) {
        return "";
    }
    std::string error;
    if (DecodeNotation(ConvertUtf16ToDwNotation(whole.units), WordEncoding::Utf16Le, &error) !=
            Utf16LeBytes(whole.units) ||
        !error.empty()) {
        return "cp" + std::to_string(codePage) + ": the units' notation does not decode back to them " + error;
    }
    return "";
}

}  // namespace

std::string CheckTextDecode(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    // Worked: mode 6 is past the five encodings and picks kCodePages[1], 1251; mode 17 gives 17 %
    // 12 = 5, which is 1252.
    const unsigned choice = input.mode % (kEncodingCount + kCodePageCount);
    if (choice < kEncodingCount) {
        return CheckDecoder(kEncodings[choice], input);
    }
    return CheckCodePage(kCodePages[choice - kEncodingCount], input);
}
