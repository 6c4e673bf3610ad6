// Converts a text once, for valgrind --tool=callgrind to count the instructions of the conversion
// alone (collect with --toggle-collect=ConvertForCount).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_text.h"
#include "core/dw_notation.h"

extern "C" __attribute__((noinline)) size_t ConvertForCount(const std::string& text, std::vector<char>& output)
{
    const size_t size = MeasureDwNotation(text.data(), text.size());
    WriteDwNotation(text.data(), text.size(), output.data());
    return size;
}

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const bool withLineEnds = argc > 2 && std::string(argv[2]) == "lines";
    const std::string text = MakeRealisticText(megabytes << 20, withLineEnds);
    std::vector<char> output(MeasureDwNotation(text.data(), text.size()), 0);
    const size_t size = ConvertForCount(text, output);
    std::printf("%zu input bytes, %zu output bytes\n", text.size(), size);
    return 0;
}
