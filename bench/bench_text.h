#pragma once
// Sample texts for measuring the converter: prose-like words with punctuation, in lines.
#include <random>
#include <string>

// Lines of 40 to 90 characters ended by CR LF, a few of them indented by a tab. Without line
// ends the words simply run on, which leaves none of the bytes written as numbers.
inline std::string MakeRealisticText(size_t length, bool withLineEnds)
{
    static const char* const kWords[] = {
        "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "was", "on",
        "be", "by", "this", "are", "from", "at", "or", "an", "which", "data", "word", "text",
        "assembler", "converter", "notation", "Windows", "editor", "toolbar", "label,",
        "line.", "bytes;", "(value)", "it's", "2026", "x86", "memory:", "quickly!", "über"};
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> word(0, sizeof kWords / sizeof kWords[0] - 1);
    std::uniform_int_distribution<int> lineLength(40, 90);
    std::uniform_int_distribution<int> indent(0, 9);
    std::string text;
    text.reserve(length + 100);
    while (text.size() < length) {
        const size_t lineStart = text.size();
        if (withLineEnds && indent(random) == 0) {
            text += '\t';
        }
        const size_t target = lineStart + static_cast<size_t>(lineLength(random));
        while (text.size() < target) {
            text += kWords[word(random)];
            text += ' ';
        }
        text += withLineEnds ? "\r\n" : " ";
    }
    text.resize(length);
    return text;
}
