#pragma once
// What a map node needs of the map window that holds it: the map's node collection
// (whose view is the map's tree) and whether the map is an inputs or error map, whose
// locations are told against the start item rather than the parent node.

namespace kapp {

class TreeParts;

class NodeMap {
public:
    virtual ~NodeMap() = default;
    virtual TreeParts& Parts() = 0;
    virtual bool InputsOnly() const = 0;
};

}  // namespace kapp
