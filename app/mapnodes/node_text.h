#pragma once
// The text a map node shows for its item: the pieces the display options ask for (name,
// location, value, formula), split into the text always shown and the text shown only
// while the node is highlighted, and the node's colour. The map window's nodes and the
// command line's printed maps are made from the same composition.

#include "engine/model/model_part.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// What a node's text takes of its item besides the texts read of it (ModelPart::ShownTexts),
// read where the item is (NodeTextComposer::readFacts).
struct NodeFacts {
    bool exists = true;
    bool unknown = false;
    bool constant = false;
    bool formulaHidden = false;
    bool hasError = false;       // read of a constant, where its formula piece is shown
    bool refError = false;       // that constant holds #REF!
    bool valueIsNull = false;    // the value read: of several cells
    bool valueIsError = false;
    bool qualified = false;      // the location told with its sheet, book or folder
    klv::ModelPart::ParseNote note = klv::ModelPart::ParseNote::None;
    int32_t sifted = 0;          // why intelligent drilling left nothing (a message); 0 where it left something
};

// The texts a node's text is made of: the item's texts as read, its location told against
// the reference, and why it does not exist where it does not.
struct NodeTexts {
    std::string_view title, location, value, formula, whyMissing;
};

// Composes the texts of many nodes: the display options and every fixed text (a blank
// value, an input...) are read once. For one map at a time: the options and texts stay
// as they were read. A node's facts are read of its item; its text is made of them
// without the item, so that it may be made on another thread.
class NodeTextComposer {
public:
    NodeTextComposer(Settings& options, Localisation& texts);

    // From the item's texts as read (ModelPart::readShownTexts, or the item's results).
    NodeText compose(const klv::ModelPart& item, const klv::ModelPart& reference,
                     const klv::ModelPart::ShownTexts& shown);
    // What the node's text takes of the item besides `shown`: the facts, and the texts
    // `shown` does not hold (the location with its qualifier, why the item does not
    // exist), each read only where the display options show it.
    void readFacts(NodeFacts& facts, std::string& location, std::string& whyMissing, const klv::ModelPart& item,
                   const klv::ModelPart& reference, const klv::ModelPart::ShownTexts& shown);
    static NodeTexts textsOf(const klv::ModelPart::ShownTexts& shown, const NodeFacts& facts,
                             const std::string& location, const std::string& whyMissing);
    // As a printed map shows the node, where nobody highlights it: the always-shown text
    // and then the highlight-only text, appended to `to`. Reads nothing but its arguments
    // and the composer's own options and texts: on any thread.
    void appendPrinted(std::string& to, const NodeFacts& facts, const NodeTexts& texts) const;

private:
    // The pieces the display options place `shownWhen` (always, or while highlighted),
    // in the order a node shows them, appended to `to`.
    void appendPieces(std::string& to, int32_t shownWhen, const NodeFacts& facts, const NodeTexts& texts) const;
    void appendValue(std::string& to, const NodeFacts& facts, const NodeTexts& texts) const;
    void appendFormula(std::string& to, const NodeFacts& facts, std::string_view formula) const;
    // Why intelligent drilling left nothing, in brackets; nothing where it left something.
    void appendSifted(std::string& to, const NodeFacts& facts) const;
    const std::string& fixedText(int32_t message) const;
    static bool shown(int32_t option);

    Localisation& texts_;
    int32_t nameOption_ = 0, locationOption_ = 0, valueOption_ = 0, formulaOption_ = 0;
    bool displayPath_ = false;
    std::vector<std::pair<int32_t, std::string>> fixedTexts_;
};

// Why a linked book was not opened, naming it as `bookName`.
std::string whyNotOpenedText(const klv::LinkedBook& book, const std::string& bookName, Localisation& texts);

// Red for a missing item or one holding an error, dark green for a constant, violet for
// an unresolved item, else black.
uint32_t nodeColour(const klv::ModelPart& item);

}  // namespace kapp
