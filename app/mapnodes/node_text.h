#pragma once
// The text a map node shows for its item: the pieces the display options ask for (name,
// location, value, formula), split into the text always shown and the text shown only
// while the node is highlighted, and the node's colour. The map window's nodes and the
// command line's printed maps are made from the same composition.

#include "engine/model/model_part.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace klv {
class LinkedBook;
}

namespace kapp {

class Localisation;
class Settings;

struct NodeText {
    std::string title;          // the item's title, as the name piece shows it
    std::string standard;       // always shown
    std::string highlightOnly;  // shown after the standard text while the node is highlighted
    uint32_t colour = 0;        // the node's colour, highlighted or not (&H00BBGGRR)
};

// `reference` is the item against which the location is told: the node's own item for
// the root, the root's item in an inputs or error map, else the parent node's item.
// The item's results are read as they stand (SetResultsValues first).
NodeText composeNodeText(const klv::ModelPart& item, const klv::ModelPart& reference, Settings& options,
                         Localisation& texts);

// Composes the texts of many nodes: the display options are read once, and each fixed
// text (a blank value, an input...) once, when first needed. For one map at a time: the
// options and texts stay as they were read.
class NodeTextComposer {
public:
    NodeTextComposer(Settings& options, Localisation& texts);

    // From the item's texts as read (ModelPart::readShownTexts, or the item's results).
    NodeText compose(const klv::ModelPart& item, const klv::ModelPart& reference,
                     const klv::ModelPart::ShownTexts& shown);
    // As a printed map shows the node, where nobody highlights it: the always-shown text
    // and then the highlight-only text, appended to `to`.
    void appendPrinted(std::string& to, const klv::ModelPart& item, const klv::ModelPart& reference,
                       const klv::ModelPart::ShownTexts& shown);

private:
    // What the pieces read of the item, read once a node.
    struct ItemState {
        bool unknown = false;
        bool constant = false;
    };
    // The pieces the display options place `shownWhen` (always, or while highlighted),
    // in the order a node shows them, appended to `to`.
    void appendPieces(std::string& to, int32_t shownWhen, const klv::ModelPart& item,
                      const klv::ModelPart& reference, const klv::ModelPart::ShownTexts& shown);
    void appendValue(std::string& to, const klv::ModelPart& item, const std::string& shown,
                     const automation::Variant& value);
    void appendLocation(std::string& to, const klv::ModelPart& item, const std::string& shortLocal,
                        const klv::ModelPart& reference);
    void appendFormula(std::string& to, const klv::ModelPart& item, const std::string& formulaLocal);
    // Why intelligent drilling left nothing, in brackets; nothing where it left something.
    void appendSifted(std::string& to, const klv::ModelPart& item);
    const std::string& fixedText(int32_t message);

    Localisation& texts_;
    int32_t nameOption_ = 0, locationOption_ = 0, valueOption_ = 0, formulaOption_ = 0;
    bool displayPath_ = false;
    std::vector<std::pair<int32_t, std::string>> fixedTexts_;
    ItemState state_;  // of the node being composed
};

// Why a linked book was not opened, naming it as `bookName`.
std::string whyNotOpenedText(const klv::LinkedBook& book, const std::string& bookName, Localisation& texts);

// Red for a missing item or one holding an error, dark green for a constant, violet for
// an unresolved item, else black.
uint32_t nodeColour(const klv::ModelPart& item);

}  // namespace kapp
