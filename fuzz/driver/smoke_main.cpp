// A small stand-alone driver for the fuzz targets, used by the test build
// (g++ has no libFuzzer): it feeds every file of a corpus folder, then a
// fixed number of deterministic mutations of them, to LLVMFuzzerTestOneInput.
// Under the sanitizers of the test build any fault ends the process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> corpus;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(argv[1]))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    const long iterations = argc > 2 ? std::atol(argv[2]) : 1000;
    if (corpus.empty()) corpus.push_back({});
    for (const auto& c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());

    std::mt19937 rng(12345);
    for (long i = 0; i < iterations; ++i) {
        std::vector<uint8_t> d = corpus[rng() % corpus.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
                case 0:  // flip a byte
                    if (!d.empty()) d[rng() % d.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1:  // random byte
                    if (!d.empty()) d[rng() % d.size()] = static_cast<uint8_t>(rng());
                    break;
                case 2:  // truncate
                    if (!d.empty()) d.resize(rng() % d.size());
                    break;
                case 3:  // insert bytes
                    d.insert(d.begin() + (d.empty() ? 0 : rng() % (d.size() + 1)), 1 + rng() % 16,
                             static_cast<uint8_t>(rng()));
                    break;
                default:  // extreme 32-bit word
                    if (d.size() >= 4) {
                        static const uint32_t words[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
                        uint32_t w = words[rng() % 6];
                        size_t at = rng() % (d.size() - 3);
                        for (int b = 0; b < 4; ++b) d[at + b] = static_cast<uint8_t>(w >> (8 * b));
                    }
                    break;
            }
        }
        LLVMFuzzerTestOneInput(d.data(), d.size());
    }
    std::printf("%zu corpus inputs and %ld mutations ran cleanly\n", corpus.size(), iterations);
    return 0;
}
