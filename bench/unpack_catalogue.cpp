// Unpacks one catalogue archive the way the game does, for timing beside Info-ZIP's unzip
// (bench/unpack_vs_unzip.sh), and reports how far the process's peak memory rose while it ran.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/archive/ZipUnpacker.h"

namespace {

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unpack_catalogue ARCHIVE FOLDER\n");
        return 2;
    }
    const long before = statusKb("VmRSS:");
    const auto started = std::chrono::steady_clock::now();
    long entries = 0;
    sky::UnpackLimits limits;
    // The benchmark's archives are large on purpose.
    limits.maxTotalBytes = limits.maxEntryBytes = uint64_t(1) << 40;
    limits.maxEntries = size_t(1) << 20;
    try {
        sky::unpackZip(argv[1], argv[2], [&](std::string_view) { ++entries; }, limits);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unpack_catalogue: %s\n", e.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long peak = statusKb("VmHWM:");
    std::printf("entries %ld seconds %.3f peak_growth_kb %ld\n", entries, seconds, peak - before);
    return 0;
}
