#pragma once
// One node of the results map: ties a node of the map's tree to the analysed item it
// shows (or to none: a placeholder, such as a heading), composes the node's text,
// colour and highlight from the item and the display options, follows the item's
// change events, answers for the item (with fixed answers for a placeholder), goes
// to the item in the spreadsheet, and shows or hides again the precedents that
// intelligent drilling left out below the node.

#include "engine/model/model_part.h"

#include <automation/event.h>
#include <automation/object.h>
#include <xl/fwd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class ModelParts;
}

namespace kapp {

class MapNode;
class NodeMap;
class TreePart;

using TreePartRef = std::shared_ptr<TreePart>;
// The parts of a node's children in node order; nullopt (Nothing) for a node without children.
using TreePartList = std::optional<std::vector<TreePartRef>>;

// Node colours, &H00BBGGRR.
namespace nodecolour {
inline constexpr uint32_t Black = 0x000000;
inline constexpr uint32_t Red = 0x0000FF;         // missing, or holding an error value
inline constexpr uint32_t DarkGreen = 0x008000;   // a constant
inline constexpr uint32_t Violet = 0xFF00B4;      // unresolved
inline constexpr uint32_t Grey = 0x808080;        // a heading, not highlighted
inline constexpr uint32_t EmptyHeading = 0x969696;
}  // namespace nodecolour

class TreePart : public std::enable_shared_from_this<TreePart> {
public:
    // The map window that will hold the part in its Parts. Made with std::make_shared:
    // the item's events reach the part through a weak reference to it.
    explicit TreePart(NodeMap& map);
    ~TreePart();
    TreePart(const TreePart&) = delete;
    TreePart& operator=(const TreePart&) = delete;

    // Shows (false) or hides again (true) the precedents that intelligent drilling left out.
    void ApplyKeensifting(bool apply);
    // 0 intelligent drilling not used (or a placeholder), 1 used and the left-out
    // precedents hidden, 2 used and shown.
    int32_t IntelligentDrillingStatus();

    // Stores the node and takes its key as NodeKey.
    void setAssociatedNode(MapNode* node);
    MapNode* AssociatedNode() const { return node_; }
    // Binds the item (its events reach this part from now on), or with null makes the
    // part a placeholder taking its text from its node, which must be set.
    void setAssociatedCell(const klv::ModelPartRef& cell);
    klv::ModelPartRef AssociatedCell() const { return cell_; }
    bool IsPlaceHolder() const { return cell_ == nullptr; }

    std::string StandardText() const;
    bool Highlighted() const;
    void setHighlighted(bool highlighted);
    // Selects the item in the spreadsheet; tells the user why when it cannot.
    bool GoSource();
    void RecalculateText();
    TreePartList Children();
    void RefreshNodeColour();
    // The part of the parent node; null for the node keyed "Root".
    TreePartRef Parent();

    // Forwarded to the item; a placeholder gives the fixed answers.
    bool ModelPart_Exists();
    std::string ModelPart_UniqueKey();
    void ModelPart_SetResultsValues();
    std::shared_ptr<klv::ModelParts> ModelPart_DirectPrecedents();
    std::string ModelPart_WorkBookName();
    bool ModelPart_IsUnknown();
    bool ModelPart_IsConstant();
    void ModelPart_ForceResultsRecalc();
    bool ModelPart_ResultsSet();
    std::string ModelPart_Formula();
    std::string ModelPart_ObjectType();
    automation::ObjectRef ModelPart_UnderlyingObject();
    int32_t ModelPart_SelectItem();
    xl::ApplicationPtr ModelPart_ExcelApplication();

    void setNode_Expanded(bool expanded);
    bool HasChildren();

    const std::string& NodeKey() const { return NodeKey_; }
    void setNodeKey(const std::string& key) { NodeKey_ = key; }
    bool FormulaChanged() const { return FormulaChanged_; }
    void setFormulaChanged(bool changed) { FormulaChanged_ = changed; }
    // Needs an item.
    bool FormulaHidden() const;

    // The composed pieces and colours, as the node shows them.
    const std::string& HighlightOnlyText() const { return HighlightOnlyText_; }
    uint32_t NormalColour() const { return NormalColour_; }
    uint32_t HighlightColour() const { return HighlightColour_; }
    bool AllPrecedentsShown() const { return AllPrecedentsShown_; }

    // The node left the tree (the collection calls this): the part forgets it and no
    // longer follows its item.
    void nodeGone()
    {
        node_ = nullptr;
        for (automation::ScopedConnection& c : cellEvents_)
            c.disconnect();
    }

private:
    // Follows the item's five events, held weakly.
    void connectCell();
    void associated_cell_AfterSetResults();
    void associated_cell_AskToUnhide(const std::string& LocalAddress, bool& Unhide);
    void associated_cell_FormulaChanged();
    void associated_cell_TitleChanged();
    void associated_cell_ValueChanged();
    void apply_highlight_or_not();
    bool intelligent_drilling_used() const;
    int32_t child_count() const;
    void hideSiftedPrecedents();
    void showSiftedPrecedents();
    MapNode* node() const;  // the node; none raises

    NodeMap& map_;
    bool AllPrecedentsShown_ = false;
    MapNode* node_ = nullptr;
    std::string NodeKey_;
    std::string TitleText_;
    std::string StandardText_;
    std::string HighlightOnlyText_;
    uint32_t HighlightColour_ = 0;
    uint32_t NormalColour_ = 0;
    bool Highlighted_ = false;
    bool FormulaChanged_ = false;
    klv::ModelPartRef cell_;
    // One per event of the item; a fixed set, as a map builds one part per node.
    std::array<automation::ScopedConnection, 5> cellEvents_;
};

}  // namespace kapp
