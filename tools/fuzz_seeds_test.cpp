// Every fuzz target's entry point, built with the ordinary compiler, run on each file of
// its folder in tools/fuzz-seeds: the seeds tools/fuzz starts from and the findings kept
// there as regressions (a target aborts on what it finds, which fails this test).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define KELVOR_FUZZ_TARGET(name) extern "C" int name##_entry(const uint8_t* data, std::size_t size);
#include "fuzz_targets.inc"
#undef KELVOR_FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, std::size_t);
};

const Target kTargets[] = {
#define KELVOR_FUZZ_TARGET(name) {#name, name##_entry},
#include "fuzz_targets.inc"
#undef KELVOR_FUZZ_TARGET
};

TEST(FuzzSeeds, EveryTargetTakesItsSeedsAndKeptFindings)
{
    namespace fs = std::filesystem;
    EXPECT_EQ(std::size(kTargets), 7u);
    for (const auto& t : kTargets) {
        const fs::path folder = fs::path(KELVOR_SOURCE_DIR) / "tools/fuzz-seeds" / t.name;
        std::vector<fs::path> files;
        for (const auto& f : fs::directory_iterator(folder))
            files.push_back(f.path());
        std::sort(files.begin(), files.end());
        EXPECT_FALSE(files.empty()) << t.name;
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(t.name) + " " + f.filename().string());
            std::ifstream in(f, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        }
    }
}

}  // namespace
