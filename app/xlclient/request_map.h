#pragma once
// A map as the command line prints it: a tree of node texts, written as an indented
// tree or as JSON.

#include <iosfwd>
#include <string>
#include <vector>

namespace kapp {

struct MapEntry {
    std::string text;
    std::vector<MapEntry> children;
};

// Two spaces per level below the root.
void printTree(const MapEntry& root, std::ostream& out);
// {"request": ..., "reference": ..., "file": ..., "map": {"text": ..., "children": [...]}}
void printJson(const MapEntry& root, const std::string& request, const std::string& reference,
               const std::string& file, std::ostream& out);

}  // namespace kapp
