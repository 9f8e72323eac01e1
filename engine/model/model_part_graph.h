#pragma once
// Who keeps a drill's items alive.
//
// Items refer to their precedents through strong references (ModelParts), so that
// whoever holds an item sees its precedents. A drill's result is a graph that may
// hold cycles (circular references), which strong references alone would never free.
// A ModelPartGraph owns one result: every item the drill met is added to it, and
// when the last holder of the graph lets it go (the drill engine moving on to the
// next drill, the map closing), it drops the precedent links of its items. Each
// item is then freed as soon as nothing else refers to it.
//
// An item belongs to the graph that added it last; a graph drops only the links of
// its own items, so an item that a later drill took over keeps its precedents.
//
// A drill keeps every item it meets in its list of analysed items already: the graph
// adopts that list for the run instead of a second copy, claims each item as the list
// takes it, and keeps whatever is removed from the list meanwhile. When the run is over
// (settle) it takes the items out of the list, unless someone else still holds it.

#include "engine/model/item_arena.h"
#include "engine/model/part_list.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace klv {

class ModelPart;
class ModelParts;

class ModelPartGraph {
public:
    ModelPartGraph() = default;
    ~ModelPartGraph() { releaseLinks(); }
    ModelPartGraph(const ModelPartGraph&) = delete;
    ModelPartGraph& operator=(const ModelPartGraph&) = delete;

    // Takes the item into this result (null is passed over).
    void add(const std::shared_ptr<ModelPart>& part);
    // The run's list of analysed items, whose items this result holds through it.
    void adopt(std::shared_ptr<ModelParts> analysed);
    // Takes an item of the adopted list into this result (null is passed over).
    void claim(const std::shared_ptr<ModelPart>& part);
    // The run is over: the adopted list's items move into this result when no one else
    // holds the list.
    void settle();
    std::size_t size() const { return parts_.size() + claimed_; }
    // Drops the precedent links of every item that still belongs to this graph and
    // lets the items go.
    void releaseLinks();
    // The memory of the items and lists made while this result's drill runs.
    const std::shared_ptr<ItemArena>& arena() const { return arena_; }

private:
    std::shared_ptr<ItemArena> arena_ = std::make_shared<ItemArena>();
    std::vector<std::shared_ptr<ModelPart>> parts_;
    std::shared_ptr<ModelParts> analysed_;
    std::vector<std::shared_ptr<ModelPart>> removed_;  // from the adopted list
    PartList taken_;                                   // from the adopted list, when it settled
    std::size_t claimed_ = 0;
};

}  // namespace klv
