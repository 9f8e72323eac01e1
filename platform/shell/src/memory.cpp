#include "shell/memory.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace shell {

namespace {

// The figure in kB of a "Name:   1234 kB" line, or empty.
std::optional<uint64_t> field(std::string_view text, std::string_view name)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            std::string_view rest = line.substr(name.size() + 1);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
            uint64_t kb = 0;
            auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
            if (ec == std::errc{} && p != rest.data())
                return kb;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint64_t> availableMemoryFromMeminfo(std::string_view meminfo)
{
    if (auto available = field(meminfo, "MemAvailable"))
        return *available * 1024;
    auto free = field(meminfo, "MemFree");
    if (!free)
        return std::nullopt;
    return (*free + field(meminfo, "Buffers").value_or(0) + field(meminfo, "Cached").value_or(0)) * 1024;
}

uint64_t freeMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return availableMemoryFromMeminfo(text).value_or(0);
}

}  // namespace shell
