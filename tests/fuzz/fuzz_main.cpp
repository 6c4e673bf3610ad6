// One libFuzzer target: runs the check that the build names on each input. A finding prints what
// went wrong and the input in hex, then aborts, so that libFuzzer keeps the input as a crash file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string finding = TESSIVAR_FUZZ_CHECK(data, size);
    if (!finding.empty()) {
        const std::string input(reinterpret_cast<const char*>(data), size);
        std::fprintf(stderr, "finding: %s\ninput: %s\n", finding.c_str(), HexOf(input, size).c_str());
        std::abort();
    }
    return 0;
}
