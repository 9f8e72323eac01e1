#include "xlsx/phonetic_reading.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace xl::xlsx {
namespace {

std::string_view localName(const pugi::xml_node& n)
{
    std::string_view s = n.name();
    const auto colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// The text of the <t> elements directly below `n`.
std::string textOf(const pugi::xml_node& n)
{
    std::string out;
    for (const auto& c : n.children())
        if (localName(c) == "t")
            out += c.text().get();
    return out;
}

struct Run {
    long start = 0, end = 0;
    std::string text;
};

}  // namespace

std::optional<std::string> readingOfString(std::string_view si)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(si.data(), si.size()))
        return std::nullopt;
    std::string base;
    std::vector<Run> runs;
    for (const auto& c : doc.document_element().children()) {
        const auto name = localName(c);
        if (name == "t")
            base += c.text().get();
        else if (name == "r")
            base += textOf(c);
        else if (name == "rPh")
            runs.push_back({std::atol(c.attribute("sb").value()), std::atol(c.attribute("eb").value()), textOf(c)});
    }
    if (runs.empty())
        return std::nullopt;
    // The base text's characters: UTF-8 sequences start at bytes that do not continue one.
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < base.size();) {
        std::size_t j = i + 1;
        while (j < base.size() && (static_cast<unsigned char>(base[j]) & 0xC0) == 0x80)
            ++j;
        chars.push_back(std::string_view(base).substr(i, j - i));
        i = j;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    std::string out;
    long at = 0;
    const auto count = static_cast<long>(chars.size());
    auto copyTo = [&](long end) {
        for (; at < end; ++at)
            out += chars[static_cast<std::size_t>(at)];
    };
    for (const Run& r : runs) {
        if (r.start < at || r.end < r.start || r.end > count)
            continue;  // overlapping or outside the text: ignored
        copyTo(r.start);
        out += r.text;
        at = r.end;
    }
    copyTo(count);
    return out;
}

}  // namespace xl::xlsx
