#pragma once
// Text in a known encoding straight to DW items: the decoders of text_decode.h feeding
// WriteUtf16DwItems, a block at a time with a running per-line counter. UTF-8 takes a short cut:
// its runs of plain ASCII are already the bytes that the byte converter's line writers take, so
// they go there as they are, and only the bytes between them are decoded.
#include <cstddef>

#include "core/dw_items.h"
#include "core/text_decode.h"

// The writers store whole vectors at a time and may write scratch bytes this far past the end
// they return.
constexpr size_t kTextDwSlack = 32;

// Room the items of a block of length bytes may take, with the writers' slack: six bytes an item
// at most ("65535,"), and a line break's bytes beyond its comma for every 24.
constexpr size_t MaxTextDwItemsLength(size_t length, DwItemStyle style = DwItemStyle::Masm)
{
    return 6 * MaxDecodedUnits(length) + (DwLineBreakLength(style) - 1) * (MaxDecodedUnits(length) / 24 + 1) +
           kTextDwSlack;
}

// Writes the items of a block and returns their end; null when the input is malformed (the
// decoder's errorOffset and error say where and how).
char* WriteTextDwItems(TextDecoder* decoder, const char* data, size_t length, int* itemsOnLine, char* out,
                       DwItemStyle style = DwItemStyle::Masm);
// The input has ended: writes the items of what the decoder still held; null when the input ends
// inside a character or a code unit.
char* FinishTextDwItems(TextDecoder* decoder, int* itemsOnLine, char* out, DwItemStyle style = DwItemStyle::Masm);
