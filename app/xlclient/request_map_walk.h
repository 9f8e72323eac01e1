#pragma once
// Walks the result of a request's drill as the map window lays it out, and prints each
// node's text (as the node shows it highlighted) without building the window's nodes.
// The walks keep their own stack: a map may be far deeper than the call stack allows.
//
// An item with precedents is printed with them below it once, where the map first meets
// it; met again (a precedent shared by several items, or a circular reference), it is
// printed with the number of that first node instead of its precedents, so the output
// grows with the items the drill found, not with the paths to them.

#include "engine/model/model_part.h"

#include <memory>

namespace klv {
class ModelParts;
}

namespace kapp {

class Localisation;
class MapPrinter;
class Settings;

class RequestMapWalk {
public:
    RequestMapWalk(Settings& options, Localisation& texts, MapPrinter& printer);
    ~RequestMapWalk();

    // The drill-down map: the start item and, depth first, every item's direct precedents.
    void drillMap(const klv::ModelPartRef& start);
    // The inputs map: the start item, the five headings, each input under its heading.
    void inputsMap(const klv::ModelPartRef& start, const klv::ModelParts* inputs);
    // The error map: the start item and, below it, every item an error comes from with
    // its precedents.
    void errorsMap(const klv::ModelPartRef& start, const klv::ModelParts* errors);

private:
    struct State;
    // Prints the item and returns its node's number; `reference` is the item against
    // which its location is told. The item's texts are read for the node without being
    // kept on the item.
    uint64_t print(klv::ModelPart& item, const klv::ModelPart& reference, uint64_t parent, uint32_t depth,
                   uint64_t sameAs = 0);
    // The same from the item's texts as read.
    uint64_t printShown(const klv::ModelPart& item, const klv::ModelPart::ShownTexts& shown,
                        const klv::ModelPart& reference, uint64_t parent, uint32_t depth, uint64_t sameAs = 0);
    // The item under `parent` and its precedents below it; `fixedReference` (the inputs
    // and error maps) tells every location against that item, else against the parent's.
    void subtree(const klv::ModelPartRef& top, const klv::ModelPart& topReference, uint64_t parent, uint32_t depth,
                 const klv::ModelPart* fixedReference);

    Settings& options_;
    MapPrinter& printer_;
    std::unique_ptr<State> state_;
};

}  // namespace kapp
