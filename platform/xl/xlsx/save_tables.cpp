#include "xlsx/save_tables.h"

#include "xlsx/save_xml.h"
#include "xlsx/xml_part.h"

#include "numfmt/builtin_formats.h"

#include <algorithm>
#include <sstream>

namespace xl::xlsx {

int32_t StringTable::add(const std::string& s)
{
    ++uses;
    auto [it, inserted] = index.emplace(s, static_cast<int32_t>(order.size()));
    if (inserted)
        order.push_back(&it->first);
    return it->second;
}

std::string StringTable::xml() const
{
    std::string out(kXmlHead);
    out += "<sst xmlns=\"";
    out += kMainNs;
    out += "\" count=\"" + std::to_string(uses) + "\" uniqueCount=\"" + std::to_string(order.size()) + "\">";
    for (const auto* s : order) {
        if (rich)
            if (auto it = rich->find(*s); it != rich->end()) {
                out += it->second;  // the formatting runs the file had
                continue;
            }
        const bool keepSpace = !s->empty() && (s->front() == ' ' || s->back() == ' ' || s->find('\n') != std::string::npos);
        out += keepSpace ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        appendCellText(out, *s);
        out += "</t></si>";
    }
    out += "</sst>";
    return out;
}

StyleTable::StyleTable(std::vector<CellStyle> styles, const FileSource* src, const std::string& stylesXml)
    : styles_(std::move(styles)), src_(src)
{
    if (!stylesXml.empty())
        parseXml(doc_, stylesXml, "styles");
    map_.assign(styles_.size(), -1);
}

int32_t StyleTable::xfOf(StyleId id)
{
    if (id >= map_.size())
        id = 0;
    if (map_[id] >= 0)
        return map_[id];
    const CellStyle& st = styles_[id];
    int32_t xf = -1;
    if (src_ && st.sourceXf >= 0 && static_cast<std::size_t>(st.sourceXf) < src_->content.styles.size()) {
        const auto& orig = src_->content.styles[static_cast<std::size_t>(st.sourceXf)];
        if (orig.numberFormat == st.numberFormat && orig.bold == st.bold)
            xf = st.sourceXf;
    }
    if (xf < 0)
        xf = id == 0 && !src_ && st == CellStyle{} ? 0 : append(st);
    map_[id] = xf;
    return xf;
}

std::string StyleTable::xml() const
{
    std::ostringstream os;
    doc_.save(os, "", pugi::format_raw);
    return os.str();
}

std::string StyleTable::fresh()
{
    std::string out(kXmlHead);
    out += "<styleSheet xmlns=\"";
    out += kMainNs;
    out += "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return out;
}

pugi::xml_node StyleTable::ensure(const char* name, const char* before)
{
    pugi::xml_node root = doc_.document_element();
    pugi::xml_node n = child(root, name);
    if (n)
        return n;
    pugi::xml_node anchor = child(root, before);
    return anchor ? root.insert_child_before(name, anchor) : root.append_child(name);
}

void StyleTable::recount(pugi::xml_node n)
{
    int count = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            ++count;
    if (n.attribute("count"))
        n.attribute("count").set_value(count);
    else
        n.append_attribute("count").set_value(count);
}

int32_t StyleTable::numFmtId(const std::string& code)
{
    const int builtin = numfmt::builtinFormatId(code);
    if (builtin >= 0)
        return builtin;
    pugi::xml_node fmts = ensure("numFmts", "fonts");
    int32_t maxId = numfmt::kFirstCustomFormatId - 1;
    for (pugi::xml_node f = fmts.first_child(); f; f = f.next_sibling()) {
        if (code == f.attribute("formatCode").value())
            return f.attribute("numFmtId").as_int();
        maxId = std::max(maxId, f.attribute("numFmtId").as_int());
    }
    pugi::xml_node f = fmts.append_child("numFmt");
    f.append_attribute("numFmtId").set_value(maxId + 1);
    f.append_attribute("formatCode").set_value(code.c_str());
    recount(fmts);
    return maxId + 1;
}

int32_t StyleTable::append(const CellStyle& st)
{
    if (!doc_.document_element())
        parseXml(doc_, fresh(), "styles");
    changed_ = true;
    pugi::xml_node root = doc_.document_element();
    pugi::xml_node xfs = ensure("cellXfs", "cellStyles");
    pugi::xml_node fonts = ensure("fonts", "fills");
    // Start from the record the style came from, or the default one.
    pugi::xml_node base;
    int i = 0;
    const int wanted = st.sourceXf >= 0 ? st.sourceXf : 0;
    for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling(), ++i)
        if (i == wanted) {
            base = x;
            break;
        }
    pugi::xml_node xf = base ? xfs.append_copy(base) : xfs.append_child("xf");
    const int32_t fmt = numFmtId(st.numberFormat);
    auto set = [&](pugi::xml_node n, const char* a, int v) {
        if (n.attribute(a))
            n.attribute(a).set_value(v);
        else
            n.append_attribute(a).set_value(v);
    };
    set(xf, "numFmtId", fmt);
    set(xf, "applyNumberFormat", 1);
    // A font of the base with bold set as the style wants it.
    const int baseFont = xf.attribute("fontId").as_int();
    pugi::xml_node font;
    i = 0;
    for (pugi::xml_node f = fonts.first_child(); f; f = f.next_sibling(), ++i)
        if (i == baseFont)
            font = f;
    const bool baseBold = font && child(font, "b") && xmlBool(attr(child(font, "b"), "val"), true);
    if (baseBold != st.bold) {
        pugi::xml_node nf = font ? fonts.append_copy(font) : fonts.append_child("font");
        if (pugi::xml_node b = child(nf, "b"))
            nf.remove_child(b);
        if (st.bold)
            nf.prepend_child("b");
        recount(fonts);
        int count = 0;
        for (pugi::xml_node f = fonts.first_child(); f; f = f.next_sibling())
            ++count;
        set(xf, "fontId", count - 1);
        set(xf, "applyFont", 1);
    }
    recount(xfs);
    (void)root;
    int count = 0;
    for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling())
        ++count;
    return count - 1;
}

}  // namespace xl::xlsx
