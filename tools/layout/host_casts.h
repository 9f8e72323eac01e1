#pragma once
// Where the engine and the program cast the host's objects to one of its classes,
// under any spelling (objectAs, dynamic_pointer_cast, dynamic_cast,
// static_pointer_cast). The host offers typed views for what several casts did
// (Sheets::worksheet, Sheets::chart, ChartObject::Parent, ModelPart::underlyingRange,
// ...); a cast is for what only that one class has, and their number stays small.

#include <filesystem>
#include <string>
#include <vector>

namespace layout {

struct HostCast {
    std::string file;  // from the tree's root
    int line = 0;
    std::string text;  // the cast as written
};

// Every host cast in the sources of engine/ and app/ under root, tests, probes and
// benchmarks aside.
std::vector<HostCast> hostCasts(const std::filesystem::path& root);

// The most the tree holds.
constexpr std::size_t kMostHostCasts = 30;

}  // namespace layout
