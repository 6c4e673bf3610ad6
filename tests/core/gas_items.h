#pragma once
// The tests' second reading of GNU as's items: MASM word lines, made of whole items, rewritten for
// GNU as byte by byte. A quoted character goes between single quotes (as, unlike MASM, takes "H"
// in .short as 0 without a word of warning), the backslash becomes 92 (as would read '\' as an
// escape), and ".short" opens each line. The converter writes GNU as's items directly; this is
// what they must equal.
#include <cstddef>
#include <string>

inline std::string RewriteItemsForGas(const std::string& masmItems)
{
    std::string out;
    out.reserve(masmItems.size() + masmItems.size() / 12 + 32);
    for (size_t i = 0; i < masmItems.size();) {
        const char c = masmItems[i];
        if (c == '\r') {
            // Items and line breaks are whole: the five bytes of "\r\ndw " are all there.
            out += "\r\n.short ";
            i += 5;
        } else if (c == '\\') {
            // It stands only between quotes: the quote written before it becomes the 9.
            out.back() = '9';
            out += '2';
            i += 2;
        } else {
            out += c == '"' ? '\'' : c;
            ++i;
        }
    }
    return out;
}
