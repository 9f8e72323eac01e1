#pragma once
// A map as the command line prints it, written node by node as it is walked: as plain
// text, one line per node (two spaces per level up to kIndentCap levels, the level as a
// number below that), or as JSON, a flat list of nodes with their depth and parent.
// Nodes are numbered from 1 in the order printed, so a node's number is its line in the
// plain text and its id in JSON.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace automation {
class Variant;
}

namespace klv {
class ModelPart;
}

namespace kapp {

struct PrintedNode {
    uint64_t id = 0;      // 1 for the root
    uint64_t parent = 0;  // 0 for the root
    uint32_t depth = 0;   // 0 for the root
    std::string_view text;
    // Not 0: the node's item was printed before as this node, with its precedents below
    // it, which are not printed again here.
    uint64_t sameAs = 0;
    // The node's item; null for a heading of an inputs map.
    const klv::ModelPart* item = nullptr;
    // The item's value as read with its texts (ModelPart::ShownTexts); null: the item's own.
    const automation::Variant* value = nullptr;
};

class MapPrinter {
public:
    virtual ~MapPrinter() = default;
    // Nodes come in the map's order: depth first, each node before its children.
    virtual void node(const PrintedNode& n) = 0;
    // After the last node; writes what is left.
    virtual void finish() = 0;
};

// Levels indented in the plain text; deeper nodes are indented as far and carry their level.
inline constexpr uint32_t kIndentCap = 32;

std::unique_ptr<MapPrinter> textMapPrinter(std::ostream& out);
// {"request": ..., "reference": ..., "file": ...,
//  "nodes": [{"id": 1, "parent": null, "depth": 0, "kind": "item", "book": ..., "sheet": ...,
//             "cell": "B2" (or "name": ...), "value": ..., "text": ...},
//            {..., "kind": "heading", "text": "General"}, {..., "same_as": 4}, ...]}
// An item's value is a number, a text, true or false, an error's text ("#N/A") or null
// (none: blank, unknown or of several cells).
std::unique_ptr<MapPrinter> jsonMapPrinter(std::ostream& out, const std::string& request, const std::string& reference,
                                           const std::string& file);

// The text as a JSON string, quotes included.
void appendJsonString(std::string& to, std::string_view text);

}  // namespace kapp
