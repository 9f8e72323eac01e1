#pragma once
// A keyed collection in insertion order whose text keys compare without regard to case.
// Positions are 1-based, as in the automation platform's collections.

#include "automation/error.h"
#include "automation/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace automation {

template <class T>
class KeyedCollection {
public:
    struct Entry {
        std::string key;
        T item;
    };

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    bool empty() const { return entries_.empty(); }

    // Adds under a key; false (and nothing added) when the key is taken already.
    bool add(std::string key, T item)
    {
        if (index_.find(std::string_view(key)) != index_.end())
            return false;
        index_.emplace(key, entries_.size());
        entries_.push_back(Entry{std::move(key), std::move(item)});
        return true;
    }
    // Adds under a key; a taken key raises error 457, as the platform's collection does.
    void Add(std::string key, T item)
    {
        if (!add(std::move(key), std::move(item)))
            throw AutomationError(err::DuplicateKey);
    }

    bool contains(std::string_view key) const { return index_.count(key) != 0; }

    // The item with the key, or null.
    const T* find(std::string_view key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].item;
    }
    T* find(std::string_view key)
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].item;
    }

    // By key: a missing key raises error 5; by position (1-based): out of range raises error 9.
    const T& Item(std::string_view key) const
    {
        if (auto p = find(key))
            return *p;
        throw AutomationError(err::InvalidCall);
    }
    const T& Item(int32_t position) const
    {
        if (position < 1 || position > Count())
            throw AutomationError(err::SubscriptOutOfRange);
        return entries_[static_cast<std::size_t>(position - 1)].item;
    }
    const std::string& keyAt(int32_t position) const
    {
        if (position < 1 || position > Count())
            throw AutomationError(err::SubscriptOutOfRange);
        return entries_[static_cast<std::size_t>(position - 1)].key;
    }

    bool remove(std::string_view key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return false;
        removeAt(it->second);
        return true;
    }
    void Remove(std::string_view key)
    {
        if (!remove(key))
            throw AutomationError(err::InvalidCall);
    }
    void Remove(int32_t position)
    {
        if (position < 1 || position > Count())
            throw AutomationError(err::SubscriptOutOfRange);
        removeAt(static_cast<std::size_t>(position - 1));
    }
    void clear()
    {
        index_.clear();
        entries_.clear();
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    void removeAt(std::size_t pos)
    {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        rebuildIndex();
    }
    void rebuildIndex()
    {
        index_.clear();
        index_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_.emplace(entries_[i].key, i);
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual> index_;
};

}  // namespace automation
