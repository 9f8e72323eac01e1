#include "xlsx/opc.h"

#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

namespace xl::xlsx {

bool typeIs(const Relationship& r, std::string_view suffix)
{
    return r.type.size() >= suffix.size() && std::string_view(r.type).substr(r.type.size() - suffix.size()) == suffix;
}

std::string relsPartFor(std::string_view partName)
{
    if (!partName.empty() && partName.front() == '/')
        partName.remove_prefix(1);
    const auto slash = partName.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(partName) + ".rels";
    return std::string(partName.substr(0, slash + 1)) + "_rels/" + std::string(partName.substr(slash + 1)) + ".rels";
}

std::string partFolder(std::string_view partName)
{
    if (!partName.empty() && partName.front() == '/')
        partName.remove_prefix(1);
    const auto slash = partName.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(partName.substr(0, slash + 1));
}

std::string percentDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string percentEncodePath(std::string_view s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '-' || c == '_' || c == '~' || c == ':' || c >= 0x80;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string resolveTarget(std::string_view sourcePart, std::string_view target)
{
    std::string t = percentDecode(target);
    std::string base;
    if (!t.empty() && t.front() == '/')
        t.erase(0, 1);
    else
        base = partFolder(sourcePart);
    std::vector<std::string> segs;
    auto push = [&](std::string_view path) {
        std::size_t start = 0;
        while (start <= path.size()) {
            auto end = path.find('/', start);
            if (end == std::string_view::npos)
                end = path.size();
            std::string_view seg = path.substr(start, end - start);
            if (seg == "..") {
                if (!segs.empty())
                    segs.pop_back();
            } else if (!seg.empty() && seg != ".") {
                segs.emplace_back(seg);
            }
            start = end + 1;
        }
    };
    push(base);
    push(t);
    std::string out;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (i)
            out += '/';
        out += segs[i];
    }
    return out;
}

std::vector<Relationship> readRelationships(const ZipPackage& pkg, std::string_view sourcePart)
{
    std::vector<Relationship> rels;
    const std::string relsName = relsPartFor(sourcePart);
    if (!pkg.contains(relsName))
        return rels;
    pugi::xml_document doc;
    parseXml(doc, pkg.read(relsName), relsName);
    forEachChild(doc.document_element(), "Relationship", [&](const pugi::xml_node& n) {
        Relationship r;
        r.id = n.attribute("Id").value();
        r.type = n.attribute("Type").value();
        r.target = n.attribute("Target").value();
        r.external = std::string_view(n.attribute("TargetMode").value()) == "External";
        if (!r.external)
            r.resolved = resolveTarget(sourcePart, r.target);
        rels.push_back(std::move(r));
    });
    return rels;
}

const Relationship* findRel(const std::vector<Relationship>& rels, std::string_view id)
{
    for (const auto& r : rels)
        if (r.id == id)
            return &r;
    return nullptr;
}

const Relationship* findRelOfType(const std::vector<Relationship>& rels, std::string_view typeSuffix)
{
    for (const auto& r : rels)
        if (typeIs(r, typeSuffix))
            return &r;
    return nullptr;
}

std::string writeRelationships(const std::vector<Relationship>& rels)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : rels) {
        out += "<Relationship Id=\"";
        appendEscaped(out, r.id, true);
        out += "\" Type=\"";
        appendEscaped(out, r.type, true);
        out += "\" Target=\"";
        appendEscaped(out, r.target, true);
        out += '"';
        if (r.external)
            out += " TargetMode=\"External\"";
        out += "/>";
    }
    out += "</Relationships>";
    return out;
}

}  // namespace xl::xlsx
