/*
 * Sizes and writes a whole text's notation in one go. It starts on an empty word line and uses the
 * placeholder label.
 */
#include "core/dw_notation.h"

size_t MeasureDwNotation(const char* text, size_t length)
{
    return MeasureDwHeader(kDwPlaceholderLabel) + MeasureDwItems(text, length, 0) + kDwTailLength;
}

char* WriteDwNotation(const char* text, size_t length, char* out)
{
    int itemsOnLine = 0;
    out = WriteDwHeader(kDwPlaceholderLabel, out);
    out = WriteDwItems(text, length, &itemsOnLine, out);
    return WriteDwTail(out);
}

std::string ConvertBytesToDwNotation(const std::string& text)
{
    std::string out(MeasureDwNotation(text.data(), text.size()), '\0');
    WriteDwNotation(text.data(), text.size(), &out[0]);
    return out;
}
