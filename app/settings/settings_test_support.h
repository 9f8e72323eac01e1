#pragma once
// Test helpers of the settings: an option store in memory.

#include "app/settings/option_store.h"

#include <automation/text.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kapp::testing {

// A store in memory that records every write in order.
struct MemoryStore : kapp::OptionStore {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::pair<std::string, std::string>> writes;

    std::string read(const std::string& key, const std::string& fallback) override
    {
        for (const auto& [k, v] : values)
            if (automation::equalsNoCase(k, key))
                return v;
        return fallback;
    }
    void write(const std::string& key, const std::string& value) override
    {
        writes.push_back({key, value});
        for (auto& [k, v] : values)
            if (automation::equalsNoCase(k, key)) {
                v = value;
                return;
            }
        values[key] = value;
    }
};

}  // namespace kapp::testing
