#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_text.h"
#include "core/dw_notation.h"

namespace {

constexpr size_t kTextSize = 64u << 20;

const std::string& RealisticText()
{
    static const std::string text = MakeRealisticText(kTextSize, true);
    return text;
}

// The same words without line ends or tabs: no byte of it is written as a number.
const std::string& RunOnText()
{
    static const std::string text = MakeRealisticText(kTextSize, false);
    return text;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sizing and writing the notation into a warm buffer, and a memcpy of the same number of bytes
// into a second warm buffer, timed alternately in one run so both see the same machine.
void ConvertAgainstMemcpy(benchmark::State& state)
{
    const std::string& text = state.range(0) ? RealisticText() : RunOnText();
    const size_t outputSize = MeasureDwNotation(text.data(), text.size());
    std::vector<char> output(outputSize, 1);
    std::vector<char> source(outputSize, 2);
    std::vector<char> copy(outputSize, 3);
    double convertSeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const size_t size = MeasureDwNotation(text.data(), text.size());
        WriteDwNotation(text.data(), text.size(), output.data());
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
        convertSeconds += SecondsSince(start);
        start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), source.data(), outputSize);
        benchmark::ClobberMemory();
        memcpySeconds += SecondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["convert_GBps_out"] = static_cast<double>(outputSize) * runs / convertSeconds / 1e9;
    state.counters["memcpy_GBps"] = static_cast<double>(outputSize) * runs / memcpySeconds / 1e9;
    state.counters["ratio_to_memcpy"] = memcpySeconds / convertSeconds;
}
BENCHMARK(ConvertAgainstMemcpy)->ArgName("lines")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ConvertToString(benchmark::State& state)
{
    const std::string& text = RealisticText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertBytesToDwNotation(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ConvertToString)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
