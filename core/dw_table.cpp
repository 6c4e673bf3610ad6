/*
 * Reads a string table's lines with a state machine that can resume, fed one block of UTF-16 units
 * at a time. ReadDwTable walks the units. It hands runs of name or text characters to TakeNameRun
 * or TakeTextRun, single units to TakeUnit, and line ends to EndLine. All progress lives in the
 * DwTableReader, so a block may end mid-line, mid-escape or between CR and LF. Callers act on each
 * Name and EntryEnd stop, call ReadDwTable again with the rest, and call FinishDwTable once at the
 * end; ParseDwTableLine runs that loop over one line.
 */
#include "core/dw_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Fills from the right, one low nibble per digit, so bits past `digits` are dropped and missing
// ones stay '0': HexOf(0x1F, 4) gives "001F".
std::string HexOf(uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        hex[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return hex;
}

// A printable ASCII character as itself, any other unit as U+XXXX.
std::string ShowUnit(char16_t unit)
{
    // The space itself is shown as U+0020, so it stays visible in a message.
    if (unit > 0x20 && unit < 0x7F) {
        return std::string(1, static_cast<char>(unit));
    }
    return "U+" + HexOf(unit, 4);
}

DwTableStop Refuse(DwTableReader* reader, const std::string& what)
{
    reader->error = "line " + std::to_string(reader->line) + ": " + what;
    return DwTableStop::Refused;
}

DwTableStop RefuseCutEscape(DwTableReader* reader)
{
    // Zero means the line ended right after the backslash, before any u or U.
    if (reader->escape == 0) {
        return Refuse(reader, "the line ends inside an escape (a backslash itself is \\\\)");
    }
    return Refuse(reader, std::string("\\") + reader->escape + " takes exactly " +
                              (reader->escape == 'u' ? "4" : "8") + " hex digits");
}

bool IsBlankName(const std::string& name)
{
    // Also true for an empty name.
    return name.find_first_not_of(' ') == std::string::npos;
}

DwTableStop RefuseNameWithoutSeparator(DwTableReader* reader)
{
    return Refuse(reader, "no = or TAB after the name \"" + reader->name + "\" (lines are NAME=TEXT or NAME<TAB>TEXT)");
}

int HexValue(char16_t unit)
{
    if (unit >= '0' && unit <= '9') {
        return unit - '0';
    }
    if (unit >= 'a' && unit <= 'f') {
        return unit - 'a' + 10;
    }
    if (unit >= 'A' && unit <= 'F') {
        return unit - 'A' + 10;
    }
    return -1;
}

// Above FFFF the value becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD800 +
// 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendCodePoint(uint32_t value, std::u16string* text)
{
    if (value < 0x10000) {
        *text += static_cast<char16_t>(value);
        return;
    }
    value -= 0x10000;
    *text += static_cast<char16_t>(0xD800 + (value >> 10));
    *text += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
}

// The character after a backslash.
DwTableStop StartEscape(DwTableReader* reader, char16_t unit, std::u16string* text)
{
    switch (unit) {
    case 'n': *text += u'\n'; break;
    case 'r': *text += u'\r'; break;
    case 't': *text += u'\t'; break;
    case '\\': *text += u'\\'; break;
    case 'u':
    case 'U':
        // The state stays Escape, and the non-zero escape sends the following units to
        // TakeHexDigit.
        reader->escape = static_cast<char>(unit);
        reader->digitsLeft = unit == 'u' ? 4 : 8;
        reader->value = 0;
        return DwTableStop::Input;
    default:
        return Refuse(reader, "unknown escape \\" + ShowUnit(unit) +
                                  " (the escapes are \\n \\r \\t \\\\ \\uXXXX \\UXXXXXXXX)");
    }
    reader->state = DwTableState::Text;
    return DwTableStop::Input;
}

DwTableStop TakeHexDigit(DwTableReader* reader, char16_t unit, std::u16string* text)
{
    const int digit = HexValue(unit);
    if (digit < 0) {
        return RefuseCutEscape(reader);
    }
    reader->value = reader->value * 16 + static_cast<uint32_t>(digit);
    if (--reader->digitsLeft > 0) {
        return DwTableStop::Input;
    }
    const uint32_t value = reader->value;
    // The range is checked only once the last digit is in.
    if (reader->escape == 'U' && value > 0x10FFFF) {
        return Refuse(reader, "\\U" + HexOf(value, 8) + " is past U+10FFFF");
    }
    if (reader->escape == 'U' && value >= 0xD800 && value <= 0xDFFF) {
        return Refuse(reader, "\\U" + HexOf(value, 8) + " is a surrogate, no character (\\u gives one on its own)");
    }
    AppendCodePoint(value, text);
    reader->escape = 0;
    reader->state = DwTableState::Text;
    return DwTableStop::Input;
}

// What the line's end means in the state the line leaves the reader in.
DwTableStop EndLine(DwTableReader* reader)
{
    switch (reader->state) {
    // Reaching the line end still in Name means no separator came; a name of spaces only is taken
    // as a blank line.
    case DwTableState::Name: return IsBlankName(reader->name) ? DwTableStop::Input : RefuseNameWithoutSeparator(reader);
    // An entry whose text is empty after its separator still ends here.
    case DwTableState::Text: return DwTableStop::EntryEnd;
    case DwTableState::Escape: return RefuseCutEscape(reader);
    // LineStart (an empty line) and Skip (a # line) end without a stop.
    default: return DwTableStop::Input;
    }
}

DwTableStop TakeNameUnit(DwTableReader* reader, char16_t unit)
{
    // Only the first = or TAB separates, because the state is Text afterwards and later ones are
    // text.
    if (unit == '=' || unit == '\t') {
        reader->state = DwTableState::Text;
        return DwTableStop::Name;
    }
    if (unit >= 0x80) {
        return Refuse(reader, "the name holds " + ShowUnit(unit) + ": names are ASCII");
    }
    // Checked before appending, so a name may reach exactly kLongestDwTableName; one more unit
    // that is no separator is refused.
    if (reader->name.size() == kLongestDwTableName) {
        return Refuse(reader, "no = or TAB within the first " + std::to_string(kLongestDwTableName) +
                                  " characters of the name");
    }
    reader->name += static_cast<char>(unit);
    return DwTableStop::Input;
}

// One unit that is no line end.
DwTableStop TakeUnit(DwTableReader* reader, char16_t unit, std::u16string* text)
{
    switch (reader->state) {
    case DwTableState::LineStart:
        // The name is cleared only at the next line's first unit, so the previous entry's name
        // stays readable until then.
        reader->name.clear();
        // Only a # as the very first unit skips the line; " #x=..." is a name with a space in it.
        if (unit == '#') {
            reader->state = DwTableState::Skip;
            return DwTableStop::Input;
        }
        reader->state = DwTableState::Name;
        return TakeNameUnit(reader, unit);
    case DwTableState::Name: return TakeNameUnit(reader, unit);
    case DwTableState::Text:
        if (unit == '\\') {
            reader->state = DwTableState::Escape;
            reader->escape = 0;
        } else {
            *text += unit;
        }
        return DwTableStop::Input;
    case DwTableState::Escape:
        return reader->escape == 0 ? StartEscape(reader, unit, text) : TakeHexDigit(reader, unit, text);
    // Skip swallows every unit until the line end.
    case DwTableState::Skip: return DwTableStop::Input;
    }
    return DwTableStop::Input;
}

bool EndsTextRun(char16_t unit)
{
    return unit == '\\' || unit == '\r' || unit == '\n';
}

#if defined(__SSE2__)
// Eight units a step; the 32-bit tree, built for processors without SSE2, takes them one by one.
size_t FindTextRunEnd(const char16_t* units, size_t length)
{
    // Each of the eight 16-bit lanes is compared with all three units; movemask gives two bits per
    // lane, so ctz / 2 is the lane: mask 0x0030 gives ctz 4, unit 2.
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    size_t end = 0;
    for (; end + 8 <= length; end += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + end));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi16(block, backslash),
                                           _mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf)));
        const int mask = _mm_movemask_epi8(found);
        if (mask != 0) {
            return end + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
        }
    }
    // The last fewer-than-eight units are checked one by one.
    while (end < length && !EndsTextRun(units[end])) {
        ++end;
    }
    return end;
}
#else
size_t FindTextRunEnd(const char16_t* units, size_t length)
{
    size_t end = 0;
    while (end < length && !EndsTextRun(units[end])) {
        ++end;
    }
    return end;
}
#endif

// The entry's text up to its next backslash or line end, appended at once: the units that need
// no state of their own.
size_t TakeTextRun(const char16_t* units, size_t length, std::u16string* text)
{
    const size_t end = FindTextRunEnd(units, length);
    text->append(units, end);
    return end;
}

// A name's characters up to its separator, its line's end, a unit outside ASCII or its greatest
// length, appended at once; TakeNameUnit deals with the unit that stops them.
size_t TakeNameRun(DwTableReader* reader, const char16_t* units, size_t length)
{
    // The run never pushes the name past its limit; with no room the run is 0, and the unit goes
    // to TakeNameUnit, which refuses it unless it is a separator.
    const size_t room = kLongestDwTableName - reader->name.size();
    const size_t most = length < room ? length : room;
    size_t end = 0;
    // A non-ASCII unit stops the run, so TakeNameUnit gives its own message for it.
    while (end < most && units[end] < 0x80 && units[end] != '=' && units[end] != '\t' && units[end] != '\r' &&
           units[end] != '\n') {
        ++end;
    }
    const size_t start = reader->name.size();
    reader->name.resize(start + end);
    for (size_t i = 0; i < end; ++i) {
        reader->name[start + i] = static_cast<char>(units[i]);
    }
    return end;
}

}  // namespace

DwTableStop ReadDwTable(DwTableReader* reader, const char16_t* units, size_t length, size_t* used,
                        std::u16string* text)
{
    size_t i = 0;
    DwTableStop stop = DwTableStop::Input;
    while (i < length && stop == DwTableStop::Input) {
        // Runs only in Name and Text; a run of length 0 (the stopping unit comes first) falls
        // through to the single-unit path.
        if (reader->state == DwTableState::Text || reader->state == DwTableState::Name) {
            const size_t run = reader->state == DwTableState::Text ? TakeTextRun(units + i, length - i, text)
                                                                   : TakeNameRun(reader, units + i, length - i);
            if (run > 0) {
                i += run;
                // No unit in a run is a line end, so a CR before it is no longer waiting for its
                // LF.
                reader->afterCr = false;
                continue;
            }
        }
        const char16_t unit = units[i++];
        const bool afterCr = reader->afterCr;
        reader->afterCr = false;
        // An LF right after a CR is the rest of a CR LF already counted, even across calls.
        if (unit == '\n' && afterCr) {
            continue;
        }
        if (unit != '\r' && unit != '\n') {
            stop = TakeUnit(reader, unit, text);
            continue;
        }
        stop = EndLine(reader);
        // On a refusal the state and line are left as they are; the line end still counts in
        // *used.
        if (stop == DwTableStop::Refused) {
            break;
        }
        // The line advances only after its end, so a refusal names the line holding the fault.
        reader->afterCr = unit == '\r';
        reader->state = DwTableState::LineStart;
        ++reader->line;
    }
    *used = i;
    return stop;
}

DwTableStop FinishDwTable(DwTableReader* reader)
{
    const DwTableStop stop = EndLine(reader);
    if (stop != DwTableStop::Refused) {
        reader->state = DwTableState::LineStart;
    }
    return stop;
}

bool ParseDwTableLine(const std::u16string& line, uint64_t number, bool* isEntry, std::string* name,
                      std::u16string* text, std::string* error)
{
    DwTableReader reader;
    reader.line = number;
    *isEntry = false;
    text->clear();
    // An embedded line end would start another line, so the line is refused before reading.
    if (line.find_first_of(u"\r\n") != std::u16string::npos) {
        *error = "line " + std::to_string(number) + ": a line holds no line end";
        return false;
    }
    size_t at = 0;
    DwTableStop stop = DwTableStop::Input;
    // The loop restarts ReadDwTable after each Name stop; EntryEnd cannot come inside the loop
    // without a line end, so it comes from FinishDwTable.
    while (at < line.size() && stop != DwTableStop::Refused) {
        size_t used = 0;
        stop = ReadDwTable(&reader, line.data() + at, line.size() - at, &used, text);
        at += used;
        // The name is copied at its stop because the reader is local to this call.
        if (stop == DwTableStop::Name) {
            *isEntry = true;
            *name = reader.name;
        }
    }
    if (stop != DwTableStop::Refused) {
        stop = FinishDwTable(&reader);
    }
    if (stop == DwTableStop::Refused) {
        *error = reader.error;
        return false;
    }
    return true;
}

void AppendDwTableEscaped(const char16_t* units, size_t length, std::u16string* out)
{
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
        if (pair) {
            *out += unit;
            *out += units[++i];
        } else if (unit == '\\') {
            *out += u"\\\\";
        } else if (unit == '\r') {
            *out += u"\\r";
        } else if (unit == '\n') {
            *out += u"\\n";
        } else if (unit == '\t') {
            *out += u"\\t";
        } else if (unit < 0x20 || unit == 0x7F || (unit >= 0xD800 && unit <= 0xDFFF)) {
            const std::string hex = HexOf(unit, 4);
            *out += u"\\u";
            out->append(hex.begin(), hex.end());
        } else {
            *out += unit;
        }
    }
}
