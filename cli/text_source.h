#pragma once
// The text that --from names, turned into DW items a chunk at a time: the classic widening of each
// byte, a decoder of our own, or one of the system's code pages.
//
// --from auto on a system with an ANSI code page (Windows) takes a text that is not UTF-8 in that
// code page. Output streams out before the whole text is seen, so the choice is made once, early:
// everything up to the first byte outside ASCII reads the same either way, and the choice falls on
// the ANSI code page when the next kDecisionWindow bytes from there are not valid UTF-8. A text
// that was taken as UTF-8 and turns out not to be later on is refused, as on other systems.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/code_page.h"
#include "cli/options.h"
#include "core/dw_notation.h"
#include "core/text_decode.h"

constexpr size_t kDecisionWindow = 1 << 18;

struct TextSource {
    Source from;
    DwItemStyle style = DwItemStyle::Masm;
    TextDecoder decoder;
    CodePageDecoder* codePage = nullptr;
    uint64_t codePageStart = 0;  // offset in the text of the code page decoder's first byte
    unsigned fallback = 0;       // auto: the code page for a text that is not UTF-8, 0 for none
    bool deciding = false;       // auto with a fallback: nothing but ASCII seen so far
    uint64_t taken = 0;          // bytes of the text converted so far
    std::u16string units;        // a code page's units for one chunk, or any decoder's (DecodeText)
    std::vector<char> items;     // one chunk's items
    int itemsOnLine = 0;
};

// Whether the text, read as --from names it, begins as DW notation does in some syntax: a text
// already converted, also when an editor saved it with a byte order mark or as UTF-16. *line is
// the line it begins with.
bool BeginsAsConvertedText(const Source& from, const char* data, size_t length, std::string* line);
// False, with the reason, when the system cannot decode the code page that --from names. The items
// are written in the style given.
bool StartTextSource(const Source& from, DwItemStyle style, TextSource* source, std::string* why);
void StopTextSource(TextSource* source);
// Auto must see kDecisionWindow bytes past the first byte outside ASCII, or the end of the text,
// before it decides: true when this chunk shows such a byte with fewer after it.
bool NeedsMoreToDecide(const TextSource& source, const char* data, size_t length);
// Converts a chunk into source->items; false with the refusal (the offset and what is wrong) when
// the text is not in the encoding. ended: nothing follows this chunk.
bool ConvertText(TextSource* source, const char* data, size_t length, bool ended, size_t* itemsLength,
                 std::string* refusal);
// The items of what the decoders still held; false when the text ends inside a character.
bool FinishText(TextSource* source, size_t* itemsLength, std::string* refusal);

// The same for a text wanted as UTF-16 units (a list, split at its line ends): a chunk's units go
// to source->units in place of its items.
bool DecodeText(TextSource* source, const char* data, size_t length, bool ended, std::string* refusal);
bool FinishDecodedText(TextSource* source, std::string* refusal);
