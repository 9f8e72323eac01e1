/*
 * The table stores each item by its own address, and both hashing and matching go through the
 * item's fixedKey with letter case folded. A lookup by text and a removal by pointer therefore
 * land on the same hash chain.
 */
#include "engine/model/model_part_index.h"

#include "engine/model/model_part.h"

#include <automation/text.h>

namespace klv {

namespace {

std::uintptr_t address(const ModelPart* part) { return reinterpret_cast<std::uintptr_t>(part); }
const ModelPart* partAt(std::uintptr_t entry) { return reinterpret_cast<const ModelPart*>(entry); }

// The hash is rebuilt from the stored pointer, so the table can hash any entry again from the
// entry alone.
std::size_t hashOf(std::uintptr_t entry) { return automation::FoldedHash{}(partAt(entry)->fixedKey()); }

}  // namespace

const ModelPart* ModelPartIndex::find(std::string_view text) const
{
    const std::size_t at = table_.position(automation::FoldedHash{}(text), [&](std::uintptr_t entry) {
        return automation::equalsNoCase(partAt(entry)->fixedKey(), text);
    });
    return at == TaggedTable::npos ? nullptr : partAt(table_.at(at));
}

void ModelPartIndex::insert(const ModelPart* part) { table_.insert(address(part), hashOf(address(part)), hashOf); }

void ModelPartIndex::erase(const ModelPart* part)
{
    // Removal matches by pointer, so another item with an equal key text stays in the table.
    const std::size_t at =
        table_.position(hashOf(address(part)), [&](std::uintptr_t entry) { return entry == address(part); });
    if (at != TaggedTable::npos)
        table_.eraseAt(at, hashOf);
}

}  // namespace klv
