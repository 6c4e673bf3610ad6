#pragma once
// The conversion that the measurements time, as the command-line converter does it: a piece of
// 256 KiB at a time into one buffer that is used again. The default (--from auto) decodes the
// text, taking its plain runs straight to the line writers; byte mode (--from bytes) makes each
// byte one word.
#include <string>
#include <vector>

#include "core/dw_items.h"
#include "core/text_dw.h"
#include "core/tier_choice.h"

// Returns the bytes of items written, 0 when the text is refused.
inline size_t ConvertInPieces(const std::string& text, bool byteMode, std::vector<char>& items)
{
    constexpr size_t kPiece = 1 << 18;
    items.resize(MaxTextDwItemsLength(kPiece));
    TextDecoder decoder;
    StartTextDecoder(&decoder, InputEncoding::Auto);
    int itemsOnLine = 0;
    size_t written = 0;
    for (size_t at = 0; at < text.size(); at += kPiece) {
        const size_t piece = text.size() - at < kPiece ? text.size() - at : kPiece;
        const char* end = byteMode
                              ? WriteDwItems(text.data() + at, piece, &itemsOnLine, items.data())
                              : WriteTextDwItems(&decoder, text.data() + at, piece, &itemsOnLine, items.data());
        if (end == nullptr) {
            return 0;
        }
        written += static_cast<size_t>(end - items.data());
    }
    if (!byteMode) {
        const char* end = FinishTextDwItems(&decoder, &itemsOnLine, items.data());
        if (end == nullptr) {
            return 0;
        }
        written += static_cast<size_t>(end - items.data());
    }
    return written;
}

struct BenchWriter {
    const char* name;
    DwLineWriter writer;
};
inline constexpr BenchWriter kBenchWriters[] = {
    {"avx512", DwLineWriter::Avx512}, {"avx2", DwLineWriter::Avx2}, {"ssse3", DwLineWriter::Ssse3},
    {"sse2", DwLineWriter::Sse2},     {"one-by-one", DwLineWriter::OneByOne},
};

inline const char* BenchWriterName(DwLineWriter writer)
{
    for (const BenchWriter& named : kBenchWriters) {
        if (named.writer == writer) {
            return named.name;
        }
    }
    return "?";
}
