// MD5 throughput of the DNG layer's printer, next to the system's md5sum on
// the same bytes (reported as counters; the goal is at least 0.8x md5sum).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dng/dng_md5.h"

namespace
{

constexpr size_t kBytes = 64 * 1024 * 1024;

const std::vector<uint8>& Data()
{
    static const std::vector<uint8> data = [] {
        std::vector<uint8> v(kBytes);
        uint32 x = 1;
        for (auto& b : v)
        {
            x = x * 1664525u + 1013904223u;
            b = (uint8)(x >> 24);
        }
        return v;
    }();
    return data;
}

// Bytes per second of `md5sum` over a temporary file holding Data(), best of
// three runs (the first also warms the page cache); 0 when md5sum is missing.
double SystemMD5Rate()
{
    static const double rate = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vv_bench_md5_XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0)
            return 0.0;
        const auto& data = Data();
        bool ok = write(fd, data.data(), data.size()) == (ssize_t)data.size();
        close(fd);

        double best = 0.0;
        // The path comes from mkstemp (letters, digits, '/', '_'), so quoting
        // it is enough for the shell.
        const std::string command = "md5sum '" + path + "' 2>/dev/null";
        for (int run = 0; ok && run < 3; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            FILE* pipe = popen(command.c_str(), "r");
            if (!pipe)
                break;
            char line[256];
            ok = std::fgets(line, sizeof(line), pipe) != nullptr;
            ok = (pclose(pipe) == 0) && ok;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (ok && seconds > 0)
                best = std::max(best, data.size() / seconds);
        }
        std::remove(path.c_str());
        return best;
    }();
    return rate;
}

void BM_MD5DirectPrinter(benchmark::State& state)
{
    const auto& data = Data();
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        dng_md5_direct_printer printer;
        printer.Process(data.data(), (uint32)data.size());
        benchmark::DoNotOptimize(printer.Result());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());

    const double ours = seconds > 0 ? state.iterations() * (double)data.size() / seconds : 0.0;
    const double system = SystemMD5Rate();
    state.counters["dng_md5_MBps"] = ours / 1e6;
    state.counters["md5sum_MBps"] = system / 1e6;
    state.counters["ratio_vs_md5sum"] = system > 0 ? ours / system : 0.0;
}
BENCHMARK(BM_MD5DirectPrinter)->Unit(benchmark::kMillisecond);

// Small typed writes through the printer stream's 8 KiB buffer.
void BM_MD5PrinterStreamTypedWrites(benchmark::State& state)
{
    const uint32 count = 1 << 20;
    for (auto _ : state)
    {
        dng_md5_printer_le_stream stream;
        for (uint32 i = 0; i < count; ++i)
            stream.Put_uint32(i);
        benchmark::DoNotOptimize(stream.Result());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * count * 4);
}
BENCHMARK(BM_MD5PrinterStreamTypedWrites)->Unit(benchmark::kMillisecond);

} // namespace
