#pragma once
// A keyed collection in insertion order whose text keys compare without regard to case.
// Positions are 1-based, as in the automation platform's collections. Removing by key
// leaves a gap that the next walk or positional access closes, so that removing many
// entries from a large collection costs one pass, not one pass each.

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

    int32_t Count() const { return static_cast<int32_t>(entries_.size() - gaps_); }
    bool empty() const { return Count() == 0; }

    // Adds under a key; false (and nothing added) when the key is taken already.
    bool add(std::string key, T item)
    {
        if (index_.find(std::string_view(key)) != index_.end())
            return false;
        index_.emplace(key, entries_.size());
        entries_.push_back(Entry{std::move(key), std::move(item)});
        gone_.push_back(false);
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
        compact();
        return entries_[static_cast<std::size_t>(position - 1)].item;
    }
    const std::string& keyAt(int32_t position) const
    {
        if (position < 1 || position > Count())
            throw AutomationError(err::SubscriptOutOfRange);
        compact();
        return entries_[static_cast<std::size_t>(position - 1)].key;
    }

    bool remove(std::string_view key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return false;
        const std::size_t pos = it->second;
        index_.erase(it);
        entries_[pos].item = T{};
        gone_[pos] = true;
        ++gaps_;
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
        compact();
        remove(std::string(entries_[static_cast<std::size_t>(position - 1)].key));
    }
    void clear()
    {
        index_.clear();
        entries_.clear();
        gone_.clear();
        gaps_ = 0;
    }

    auto begin() const
    {
        compact();
        return entries_.cbegin();
    }
    auto end() const
    {
        compact();
        return entries_.cend();
    }
    auto begin()
    {
        compact();
        return entries_.begin();
    }
    auto end()
    {
        compact();
        return entries_.end();
    }

private:
    // Closes the gaps that removals left, in one pass.
    void compact() const
    {
        if (gaps_ == 0)
            return;
        std::size_t to = 0;
        for (std::size_t from = 0; from < entries_.size(); ++from) {
            if (gone_[from])
                continue;
            if (to != from) {
                entries_[to] = std::move(entries_[from]);
                index_.find(std::string_view(entries_[to].key))->second = to;
            }
            ++to;
        }
        entries_.resize(to);
        gone_.assign(to, false);
        gaps_ = 0;
    }

    mutable std::vector<Entry> entries_;
    mutable std::vector<bool> gone_;
    mutable std::size_t gaps_ = 0;
    mutable std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual> index_;
};

}  // namespace automation
