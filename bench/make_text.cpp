// Writes the benchmark's sample text to standard output: make_text MEGABYTES [lines].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_text.h"

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const bool withLineEnds = argc > 2 && std::string(argv[2]) == "lines";
    const std::string text = MakeRealisticText(megabytes << 20, withLineEnds);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
