// Replay driver for fuzz targets when building with GCC (no libFuzzer).
//
// Runs LLVMFuzzerTestOneInput over every file of the given folders or files,
// then over a fixed number of deterministic mutations of them (bit flips,
// truncations, byte insertions, spliced halves), so that CI exercises the
// parser beyond the committed seeds with a reproducible input set.
// A target signals a defect by crashing or aborting; anything it returns is
// ignored, as with libFuzzer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                            std::mt19937& rng)
{
    std::vector<uint8_t> out = a;
    const int op = static_cast<int>(rng() % 6);
    auto pos = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    switch (op)
    {
    case 0: // flip a few bits
        for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !out.empty(); ++i)
            out[pos(out.size())] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1: // truncate
        out.resize(pos(out.size() + 1));
        break;
    case 2: // insert random bytes
    {
        size_t at = pos(out.size() + 1);
        std::vector<uint8_t> ins(1 + rng() % 16);
        for (auto& c : ins)
            c = uint8_t(rng());
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), ins.begin(), ins.end());
        break;
    }
    case 3: // overwrite with interesting values
    {
        static const uint8_t kValues[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n && !out.empty(); ++i)
            out[pos(out.size())] = kValues[rng() % sizeof(kValues)];
        break;
    }
    case 4: // splice with another input
    {
        size_t cutA = pos(out.size() + 1);
        size_t cutB = pos(b.size() + 1);
        out.resize(cutA);
        out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(cutB), b.end());
        break;
    }
    default: // duplicate a block
    {
        if (out.empty())
            break;
        size_t from = pos(out.size());
        size_t len = 1 + pos(std::min<size_t>(64, out.size() - from));
        std::vector<uint8_t> blk(out.begin() + static_cast<std::ptrdiff_t>(from),
                                 out.begin() + static_cast<std::ptrdiff_t>(from + len));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(pos(out.size() + 1)), blk.begin(),
                   blk.end());
        break;
    }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p))
        {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        }
        else if (std::filesystem::exists(p))
        {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());

    std::vector<std::vector<uint8_t>> inputs;
    inputs.emplace_back(); // the empty input is always worth a try
    for (const auto& f : files)
        inputs.push_back(ReadFile(f));

    for (const auto& in : inputs)
        LLVMFuzzerTestOneInput(in.data(), in.size());

    const char* env = std::getenv("VV_FUZZ_MUTATIONS");
    const long mutations = env ? std::strtol(env, nullptr, 10) : 2000;
    std::mt19937 rng(0x5eed1234u);
    for (long i = 0; i < mutations; ++i)
    {
        const auto& a = inputs[rng() % inputs.size()];
        const auto& b = inputs[rng() % inputs.size()];
        auto m = Mutate(a, b, rng);
        LLVMFuzzerTestOneInput(m.data(), m.size());
    }
    std::printf("replayed %zu inputs and %ld mutations\n", inputs.size(), mutations);
    return 0;
}
