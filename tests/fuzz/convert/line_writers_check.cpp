// The converter's line writers (convert/dw_notation.h) through each way in: bytes (WriteDwItems),
// UTF-16 code units (WriteUtf16DwItems) and text (WriteTextDwItems). Every writer the processor
// runs is forced in turn and must give the bytes of the plain rule in each item style (MASM's and
// GNU as's), whole and at every split, each block written into exactly the room the writers
// promise so that a sanitizer sees a byte written past it.
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "core/text_decode.h"
#include "core/text_dw.h"
#include "core/utf16_dw.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct NamedWriter {
    DwLineWriter writer;
    const char* name;
};
const NamedWriter kWriters[] = {
    {DwLineWriter::Avx512, "avx512"},
    {DwLineWriter::Avx2, "avx2"},
    {DwLineWriter::Ssse3, "ssse3"},
    {DwLineWriter::Sse2, "sse2"},
    {DwLineWriter::OneByOne, "one-by-one"},
};

const InputEncoding kTextEncodings[] = {InputEncoding::Utf8, InputEncoding::Auto, InputEncoding::Utf16Le,
                                        InputEncoding::Utf16Be, InputEncoding::Latin1};

enum class WayIn { Bytes, Units, Text };

struct Written {
    bool accepted = true;
    std::string items;
    int itemsOnLine = 0;
    uint64_t errorOffset = 0;
    std::string error;  // a refused text's reason, or what the writer did wrong

    std::string Describe() const
    {
        if (!accepted) {
            return "refused at " + std::to_string(errorOffset) + ": " + error;
        }
        return std::to_string(items.size()) + " bytes, " + std::to_string(itemsOnLine) + " on the last line: " +
               HexOf(items, 96);
    }
};

bool SameWriting(const Written& a, const Written& b)
{
    return a.accepted == b.accepted && a.error == b.error &&
           (a.accepted ? a.items == b.items && a.itemsOnLine == b.itemsOnLine : a.errorOffset == b.errorOffset);
}

Written WrongRoom(const std::string& what, size_t wrote, size_t room)
{
    Written written;
    written.accepted = false;
    written.error = what + " wrote " + std::to_string(wrote) + " bytes where " + std::to_string(room) + " were promised";
    return written;
}

// The items of one item after another: a comma after each, a line break after every 24th. MASM's
// quote a character between double quotes and open a line with "dw "; GNU as's quote it between
// single quotes, write the backslash as a number too and open a line with ".short ".
struct PlainRule {
    bool gas = false;
    std::string items;
    int itemsOnLine = 0;

    explicit PlainRule(DwItemStyle style) : gas(style == DwItemStyle::Gas) {}

    std::string Quoted(unsigned character) const
    {
        const char quote = gas ? '\'' : '"';
        return std::string{quote, static_cast<char>(character), quote};
    }

    bool IsNumericCharacter(unsigned character) const { return character == '"' || (gas && character == '\\'); }

    void Add(const std::string& item)
    {
        items += item;
        items += ++itemsOnLine < kDwItemsPerLine ? "," : gas ? "\r\n.short " : "\r\ndw ";
        itemsOnLine %= kDwItemsPerLine;
    }
};

Written ItemsOfBytes(const std::string& bytes, DwItemStyle style)
{
    PlainRule rule(style);
    for (unsigned char byte : bytes) {
        const bool numeric = byte == 0 || byte == 9 || byte == 10 || byte == 13 || byte == 26 ||
                             rule.IsNumericCharacter(byte);
        rule.Add(numeric ? std::to_string(byte) : rule.Quoted(byte));
    }
    Written written;
    written.items = rule.items;
    written.itemsOnLine = rule.itemsOnLine;
    return written;
}

Written ItemsOfUnits(const std::u16string& units, DwItemStyle style)
{
    PlainRule rule(style);
    for (char16_t unit : units) {
        const bool quoted = unit >= 0x20 && unit <= 0x7E && !rule.IsNumericCharacter(unit);
        rule.Add(quoted ? rule.Quoted(unit) : std::to_string(unit));
    }
    Written written;
    written.items = rule.items;
    written.itemsOnLine = rule.itemsOnLine;
    return written;
}

std::u16string UnitsOf(const std::string& bytes)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return units;
}

Written WriteBytes(const std::vector<std::string>& blocks, DwItemStyle style)
{
    Written written;
    for (const std::string& block : blocks) {
        const size_t measured = MeasureDwItems(block.data(), block.size(), written.itemsOnLine, style);
        std::vector<char> room(measured + kDwWriteSlack);
        const char* end = WriteDwItems(block.data(), block.size(), &written.itemsOnLine, room.data(), style);
        const size_t wrote = static_cast<size_t>(end - room.data());
        if (wrote != measured) {
            return WrongRoom("WriteDwItems", wrote, measured);
        }
        written.items.append(room.data(), wrote);
    }
    return written;
}

Written WriteUnits(const std::vector<std::u16string>& blocks, DwItemStyle style)
{
    Written written;
    for (const std::u16string& block : blocks) {
        const size_t measured = MeasureUtf16DwItems(block.data(), block.size(), written.itemsOnLine, style);
        std::vector<char> room(measured + kDwWriteSlack);
        const char* end = WriteUtf16DwItems(block.data(), block.size(), &written.itemsOnLine, room.data(), style);
        const size_t wrote = static_cast<size_t>(end - room.data());
        if (wrote != measured) {
            return WrongRoom("WriteUtf16DwItems", wrote, measured);
        }
        written.items.append(room.data(), wrote);
    }
    return written;
}

// Null from the writer: the text is refused, with the decoder's offset and reason.
bool TakeTextItems(const TextDecoder& decoder, const char* end, const std::vector<char>& room, Written* written)
{
    if (end == nullptr) {
        written->accepted = false;
        written->errorOffset = decoder.errorOffset;
        written->error = decoder.error;
        return false;
    }
    const size_t wrote = static_cast<size_t>(end - room.data());
    if (wrote + kTextDwSlack > room.size()) {
        *written = WrongRoom("WriteTextDwItems", wrote, room.size() - kTextDwSlack);
        return false;
    }
    written->items.append(room.data(), wrote);
    return true;
}

Written WriteText(InputEncoding encoding, const std::vector<std::string>& blocks, DwItemStyle style)
{
    TextDecoder decoder;
    StartTextDecoder(&decoder, encoding);
    Written written;
    for (const std::string& block : blocks) {
        std::vector<char> room(MaxTextDwItemsLength(block.size(), style));
        const char* end =
            WriteTextDwItems(&decoder, block.data(), block.size(), &written.itemsOnLine, room.data(), style);
        if (!TakeTextItems(decoder, end, room, &written)) {
            return written;
        }
    }
    std::vector<char> room(MaxTextDwItemsLength(0, style));
    TakeTextItems(decoder, FinishTextDwItems(&decoder, &written.itemsOnLine, room.data(), style), room, &written);
    return written;
}

// The text as the decoder alone reads it, written by the plain rule.
Written ItemsOfText(InputEncoding encoding, const std::string& text, DwItemStyle style)
{
    TextDecoder decoder;
    StartTextDecoder(&decoder, encoding);
    std::vector<char16_t> units(MaxDecodedUnits(text.size()) + MaxDecodedUnits(0));
    char16_t* end = DecodeTextBlock(&decoder, text.data(), text.size(), units.data());
    end = end == nullptr ? nullptr : FinishTextDecoder(&decoder, end);
    if (end == nullptr) {
        Written refused;
        refused.accepted = false;
        refused.errorOffset = decoder.errorOffset;
        refused.error = decoder.error;
        return refused;
    }
    return ItemsOfUnits(std::u16string(units.data(), end), style);
}

Written WriteWayIn(WayIn way, InputEncoding encoding, const std::vector<std::string>& blocks, DwItemStyle style)
{
    switch (way) {
    case WayIn::Bytes: return WriteBytes(blocks, style);
    case WayIn::Units: {
        // Blocks of whole units: an odd block size takes one byte more.
        std::vector<std::u16string> unitBlocks;
        for (const std::string& block : blocks) {
            unitBlocks.push_back(UnitsOf(block));
        }
        return WriteUnits(unitBlocks, style);
    }
    default: return WriteText(encoding, blocks, style);
    }
}

std::vector<size_t> EvenSizes(const std::vector<size_t>& sizes)
{
    std::vector<size_t> even;
    for (size_t size : sizes) {
        even.push_back(size + size % 2);
    }
    return even;
}

Written ExpectedWriting(WayIn way, InputEncoding encoding, const std::string& data, DwItemStyle style)
{
    switch (way) {
    case WayIn::Bytes: return ItemsOfBytes(data, style);
    case WayIn::Units: return ItemsOfUnits(UnitsOf(data), style);
    default: return ItemsOfText(encoding, data, style);
    }
}

// Every writer that the processor runs, whole and in the blocks the input chooses; "" when all of
// them give the expected bytes.
std::string CheckEveryWriter(const FuzzInput& input, WayIn way, InputEncoding encoding, const std::string& data,
                             DwItemStyle style)
{
    const Written expected = ExpectedWriting(way, encoding, data, style);
    const char* styleName = style == DwItemStyle::Gas ? "gas" : "masm";
    for (const NamedWriter& named : kWriters) {
        if (!ForceDwLineWriter(named.writer)) {
            continue;
        }
        // Blocks of one item each are among the sizes the fuzzer chooses: always writing them
        // too would cost most of the time, for an allocation per item.
        const std::vector<size_t> sizes = way == WayIn::Units ? EvenSizes(input.blockSizes) : input.blockSizes;
        for (const std::vector<size_t>& split : {std::vector<size_t>{0}, sizes}) {
            const Written written = WriteWayIn(way, encoding, SplitIntoBlocks(data, split), style);
            if (!SameWriting(written, expected)) {
                return std::string(named.name) + ", " + styleName + " items, in blocks of " +
                       std::to_string(split[0]) + "...: " + written.Describe() + "; expected " + expected.Describe();
            }
        }
    }
    return "";
}

}  // namespace

std::string CheckLineWriters(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    const WayIn way = static_cast<WayIn>(input.mode % 3);
    const InputEncoding encoding = kTextEncodings[input.mode / 3 % 5];
    std::string data = input.data;
    if (way == WayIn::Units) {
        data.resize(data.size() / 2 * 2);
    }
    const DwLineWriter before = DwLineWriterInUse();
    std::string finding = CheckEveryWriter(input, way, encoding, data, DwItemStyle::Masm);
    if (finding.empty()) {
        finding = CheckEveryWriter(input, way, encoding, data, DwItemStyle::Gas);
    }
    ForceDwLineWriter(before);
    return finding;
}
