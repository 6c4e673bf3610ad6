// Converts a text once, for valgrind --tool=callgrind to count the instructions of the conversion
// alone (collect with --toggle-collect=ConvertForCount): count_instructions MEGABYTES [lines]
// [bytes]. The default way is the converter's default, --from auto; "bytes" takes byte mode.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_text.h"
#include "bench/convert_in_pieces.h"

extern "C" __attribute__((noinline)) size_t ConvertForCount(const std::string& text, bool byteMode,
                                                            std::vector<char>& items)
{
    return ConvertInPieces(text, byteMode, items);
}

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const bool withLineEnds = argc > 2 && std::string(argv[2]) == "lines";
    const bool byteMode = argc > 3 && std::string(argv[3]) == "bytes";
    const std::string text = MakeRealisticText(megabytes << 20, withLineEnds);
    // Sized once here, so that only the conversion is counted.
    std::vector<char> items(MaxTextDwItemsLength(1 << 18));
    const size_t size = ConvertForCount(text, byteMode, items);
    std::printf("%zu input bytes, %zu bytes of items, %s, line writer %s\n", text.size(), size,
                byteMode ? "byte mode" : "default way", BenchWriterName(DwLineWriterInUse()));
    return size > 0 ? 0 : 1;
}
