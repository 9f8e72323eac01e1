#pragma once
// A keyed list of linked-workbook records, keyed by each record's FullNameWithPath
// at the moment it was added, without regard to case. Unlike ModelParts it refuses a
// duplicate key and fails on a missing key or position. Releasing the list wipes
// the passwords of its records.

#include "engine/model/linked_book.h"

#include <automation/collection.h>
#include <automation/object.h>
#include <automation/variant.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace klv {

class LinkedBooks : public automation::Object {
public:
    LinkedBooks() = default;
    ~LinkedBooks() override;
    std::string TypeName() const override { return "LinkedBooks"; }

    // A key already present fails with error 457 to the caller.
    void AddExisting(const LinkedBookRef& new_lb);
    int32_t Count() const;
    // A missing key (error 5), a position out of range (error 9) or another argument
    // (error 13) fails to the caller.
    LinkedBookRef Item(const automation::Variant& vitem) const;
    LinkedBookRef Item(std::string_view key) const { return items_.Item(key); }
    LinkedBookRef Item(const char* key) const { return items_.Item(std::string_view(key)); }
    LinkedBookRef Item(const std::string& key) const { return items_.Item(std::string_view(key)); }
    LinkedBookRef Item(int32_t position) const { return items_.Item(position); }
    void Remove(const automation::Variant& vitem);
    // The members in order (a snapshot).
    std::vector<LinkedBookRef> NewEnum() const;
    // CloseBook on every member, in order.
    void CloseBooks();

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    automation::KeyedCollection<LinkedBookRef> items_;
};

}  // namespace klv
