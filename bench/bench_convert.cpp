#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/bench_text.h"
#include "bench/convert_in_pieces.h"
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

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The conversion as the command-line converter does it, a piece at a time, by one line writer
// (forced: the argument indexes kBenchWriters) or by the one chosen (the argument past them), in
// the default way or byte mode; against a memcpy of its output's size, timed alternately in one
// run. Processor time, as other work on the machine lengthens the time on the clock.
void ConvertPiecesAgainstMemcpy(benchmark::State& state)
{
    const size_t writerIndex = static_cast<size_t>(state.range(0));
    const bool byteMode = state.range(1) != 0;
    const std::string& text = state.range(2) ? RealisticText() : RunOnText();
    const DwLineWriter chosen = DwLineWriterInUse();
    constexpr size_t kWriters = sizeof kBenchWriters / sizeof kBenchWriters[0];
    if (writerIndex < kWriters && !ForceDwLineWriter(kBenchWriters[writerIndex].writer)) {
        state.SkipWithError("this processor does not run this line writer");
        return;
    }
    state.SetLabel(std::string(BenchWriterName(DwLineWriterInUse())) + (writerIndex < kWriters ? " forced" : " chosen") +
                   (byteMode ? ", byte mode" : ", default way") + (state.range(2) ? ", lines" : ", run-on"));
    std::vector<char> items;
    const size_t outputSize = ConvertInPieces(text, byteMode, items);
    std::vector<char> source(outputSize, 2);
    std::vector<char> copy(outputSize, 3);
    double convertSeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        double start = ProcessorSeconds();
        benchmark::DoNotOptimize(ConvertInPieces(text, byteMode, items));
        benchmark::ClobberMemory();
        const double converted = ProcessorSeconds() - start;
        convertSeconds += converted;
        state.SetIterationTime(converted);
        start = ProcessorSeconds();
        std::memcpy(copy.data(), source.data(), outputSize);
        benchmark::ClobberMemory();
        memcpySeconds += ProcessorSeconds() - start;
    }
    ForceDwLineWriter(chosen);
    const double runs = static_cast<double>(state.iterations());
    state.counters["out_MB"] = static_cast<double>(outputSize) / 1e6;
    state.counters["memcpy_ms"] = memcpySeconds / runs * 1e3;
    state.counters["times_memcpy"] = convertSeconds / memcpySeconds;
}
BENCHMARK(ConvertPiecesAgainstMemcpy)
    ->ArgNames({"writer", "bytes", "lines"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}, {1}})
    ->Args({5, 0, 0})
    ->Args({5, 1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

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
