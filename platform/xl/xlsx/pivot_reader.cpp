#include "xlsx/pivot_reader.h"

#include "xlsx/opc.h"
#include "xlsx/sheet_reader.h"
#include "xlsx/workbook_content.h"
#include "crypt/file_error.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

#include <algorithm>
#include <array>

namespace xl::xlsx {
namespace {

using formula::ErrorValue;
using formula::PivotCache;
using formula::PivotFunction;
using formula::PivotModel;
using formula::Value;

// One value of a cache: a shared item or a value a record holds itself.
Value cacheValue(const pugi::xml_node& n, bool date1904, const std::string& part)
{
    const std::string_view kind = localName(n);
    const char* v = attr(n, "v").value();
    if (kind == "s")
        return Value(unescapeOoxml(v));
    if (kind == "m")
        return Value();
    if (kind == "b")
        return Value(xmlBool(attr(n, "v"), false));
    if (kind == "e") {
        const int32_t code = errorCodeFromText(v);
        return Value(code ? ErrorValue(code) : ErrorValue::Value);
    }
    std::optional<double> d;
    if (kind == "n")
        d = parseDouble(v);
    else if (kind == "d")
        d = isoDateToSerial(v, date1904);
    else
        fail("part '" + part + "' holds a value of unknown kind <" + std::string(kind) + ">");
    if (!d)
        fail("part '" + part + "' holds a " + (kind == "n" ? "number" : "date") + " that does not read ('" + v + "')");
    return Value(*d);
}

void readRecords(const ZipPackage& pkg, const std::string& part, PivotCache& cache, const std::vector<std::size_t>& inRecords,
                 const std::vector<std::size_t>& sharedCount, bool date1904)
{
    pugi::xml_document doc;
    parseXml(doc, pkg.read(part), part);
    const std::size_t fieldCount = cache.fields.size();
    // The fields the records leave out (calculated and grouped ones) read as missing.
    std::vector<int32_t> row(fieldCount, 0);
    for (std::size_t f = 0; f < fieldCount; ++f)
        if (std::find(inRecords.begin(), inRecords.end(), f) == inRecords.end()) {
            row[f] = static_cast<int32_t>(cache.fields[f].values.size());
            cache.fields[f].values.emplace_back();
        }
    std::size_t number = 0;
    forEachChild(doc.document_element(), "r", [&](const pugi::xml_node& r) {
        ++number;
        std::size_t k = 0;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || localName(c) == "extLst")
                continue;
            if (k == inRecords.size())
                fail("record " + std::to_string(number) + " of part '" + part + "' has more values than its cache has fields");
            const std::size_t f = inRecords[k++];
            auto& values = cache.fields[f].values;
            if (localName(c) == "x") {
                const auto x = xmlInt(attr(c, "v")).value_or(0);
                if (x < 0 || static_cast<std::size_t>(x) >= sharedCount[f])
                    fail("record " + std::to_string(number) + " of part '" + part + "' names item " + std::to_string(x) +
                         " of field '" + cache.fields[f].name + "', which has " + std::to_string(sharedCount[f]));
                row[f] = static_cast<int32_t>(x);
            } else {
                row[f] = static_cast<int32_t>(values.size());
                values.push_back(cacheValue(c, date1904, part));
            }
        }
        if (k != inRecords.size())
            fail("record " + std::to_string(number) + " of part '" + part + "' has " + std::to_string(k) +
                 " values for " + std::to_string(inRecords.size()) + " fields");
        cache.records.insert(cache.records.end(), row.begin(), row.end());
    });
}

std::optional<PivotFunction> functionNamed(std::string_view s)
{
    static const std::array<std::pair<std::string_view, PivotFunction>, 11> names = {{
        {"sum", PivotFunction::Sum},           {"count", PivotFunction::Count},     {"average", PivotFunction::Average},
        {"max", PivotFunction::Max},           {"min", PivotFunction::Min},         {"product", PivotFunction::Product},
        {"countNums", PivotFunction::CountNums}, {"stdDev", PivotFunction::StdDev}, {"stdDevp", PivotFunction::StdDevp},
        {"var", PivotFunction::Var},           {"varp", PivotFunction::Varp},
    }};
    if (s.empty())
        return PivotFunction::Sum;
    for (const auto& [name, fn] : names)
        if (name == s)
            return fn;
    return std::nullopt;
}

// The heading a data field gets when the file names it not: "Sum of Sales".
std::string defaultDataName(PivotFunction fn, const std::string& field)
{
    static const char* const labels[] = {"Sum", "Count", "Average", "Max", "Min", "Product",
                                         "Count", "StdDev", "StdDevp", "Var", "Varp"};
    return std::string(labels[static_cast<int>(fn)]) + " of " + field;
}

}  // namespace

std::shared_ptr<const PivotCache> readPivotCache(const ZipPackage& pkg, const std::string& part,
                                                 const pugi::xml_node& definition, bool date1904)
{
    auto cache = std::make_shared<PivotCache>();
    std::vector<std::size_t> inRecords, sharedCount;
    forEachChild(child(definition, "cacheFields"), "cacheField", [&](const pugi::xml_node& f) {
        PivotCache::Field field;
        field.name = unescapeOoxml(attr(f, "name").value());
        if (attr(f, "formula"))
            field.unsupported = "'" + field.name + "' is a calculated field";
        else if (child(f, "fieldGroup"))
            field.unsupported = "'" + field.name + "' is grouped";
        for (pugi::xml_node item = child(f, "sharedItems").first_child(); item; item = item.next_sibling())
            if (item.type() == pugi::node_element && localName(item) != "extLst")
                field.values.push_back(cacheValue(item, date1904, part));
        if (xmlBool(attr(f, "databaseField"), true))
            inRecords.push_back(cache->fields.size());
        sharedCount.push_back(field.values.size());
        cache->fields.push_back(std::move(field));
    });
    const std::string source = attr(child(definition, "cacheSource"), "type").value();
    if (!source.empty() && source != "worksheet")
        cache->unsupported = "its records come from " + std::string(source == "external" ? "an external data source"
                                                                    : source == "consolidation" ? "several ranges"
                                                                                                : "scenarios");
    else if (child(definition, "calculatedItems"))
        cache->unsupported = "it has calculated items";
    else if (!xmlBool(attr(definition, "saveData"), true))
        cache->unsupported = "the file keeps no records";
    if (!cache->unsupported.empty())
        return cache;
    const auto rels = readRelationships(pkg, part);
    const Relationship* records = findRelOfType(rels, reltype::PivotCacheRecords);
    if (!records || records->external || !pkg.contains(records->resolved)) {
        cache->unsupported = "the file keeps no records";
        return cache;
    }
    readRecords(pkg, records->resolved, *cache, inRecords, sharedCount, date1904);
    return cache;
}

std::shared_ptr<const PivotModel> readPivotModel(const std::string& part, const pugi::xml_node& table,
                                                 std::shared_ptr<const PivotCache> cache)
{
    auto m = std::make_shared<PivotModel>();
    m->cache = cache;
    const std::size_t fieldCount = cache->fields.size();
    const std::string where = "pivot table '" + std::string(attr(table, "name").value()) + "' (part '" + part + "')";
    auto fieldAt = [&](std::optional<int64_t> x, const char* what) {
        if (!x || *x < 0 || static_cast<std::size_t>(*x) >= fieldCount)
            fail(where + " names a " + what + " that its cache does not have");
        return static_cast<int32_t>(*x);
    };

    m->fields.resize(fieldCount);
    std::vector<std::vector<int32_t>> itemValues(fieldCount);  // per field: each item's value position, -1 for a total
    std::size_t i = 0;
    forEachChild(child(table, "pivotFields"), "pivotField", [&](const pugi::xml_node& pf) {
        if (i == fieldCount)
            fail(where + " has more fields than its cache (" + std::to_string(fieldCount) + ")");
        auto& f = m->fields[i];
        f.caption = unescapeOoxml(attr(pf, "name").value());
        f.subtotals = xmlBool(attr(pf, "defaultSubtotal"), true);
        for (const char* custom : {"sumSubtotal", "countASubtotal", "avgSubtotal", "maxSubtotal", "minSubtotal",
                                   "productSubtotal", "countSubtotal", "stdDevSubtotal", "stdDevPSubtotal",
                                   "varSubtotal", "varPSubtotal"})
            f.customSubtotals = f.customSubtotals || xmlBool(attr(pf, custom), false);
        if (xmlBool(attr(pf, "autoShow"), false))
            m->unsupported = "it shows only the top or bottom items of a field";
        // The items of a grouped field are its groups, not the cache's values.
        const auto& values = cache->fields[i].values;
        if (cache->fields[i].unsupported.empty())
            forEachChild(child(pf, "items"), "item", [&](const pugi::xml_node& item) {
                const std::string type = attr(item, "t").value();
                if (!type.empty() && type != "data") {
                    itemValues[i].push_back(-1);
                    return;
                }
                const auto x = xmlInt(attr(item, "x"));
                if (!x || *x < 0 || static_cast<std::size_t>(*x) >= values.size())
                    fail(where + " names an item of field '" + cache->fields[i].name + "' that its cache does not have");
                const auto v = static_cast<std::size_t>(*x);
                f.listed.resize(values.size(), false);
                f.listed[v] = true;
                if (xmlBool(attr(item, "h"), false)) {
                    f.hidden.resize(values.size(), false);
                    f.hidden[v] = true;
                }
                if (auto n = attr(item, "n")) {
                    f.itemCaptions.resize(values.size());
                    f.itemCaptions[v] = unescapeOoxml(n.value());
                }
                itemValues[i].push_back(static_cast<int32_t>(v));
            });
        ++i;
    });
    if (i != fieldCount)
        fail(where + " has " + std::to_string(i) + " fields for a cache of " + std::to_string(fieldCount));

    auto readAxis = [&](const char* element, std::vector<int32_t>& axis) {
        forEachChild(child(table, element), "field", [&](const pugi::xml_node& n) {
            const auto x = xmlInt(attr(n, "x"));
            if (x != -2)  // the place of the data fields
                axis.push_back(fieldAt(x, "row or column field"));
        });
    };
    readAxis("rowFields", m->rowFields);
    readAxis("colFields", m->columnFields);
    forEachChild(child(table, "pageFields"), "pageField", [&](const pugi::xml_node& p) {
        const int32_t f = fieldAt(xmlInt(attr(p, "fld")), "page field");
        m->pageFields.push_back(f);
        if (auto item = xmlInt(attr(p, "item"))) {
            const auto& items = itemValues[static_cast<std::size_t>(f)];
            if (*item < 0 || static_cast<std::size_t>(*item) >= items.size() || items[static_cast<std::size_t>(*item)] < 0)
                fail(where + " shows an item of page field '" + cache->fields[static_cast<std::size_t>(f)].name +
                     "' that the field does not have");
            m->fields[static_cast<std::size_t>(f)].pageItem = items[static_cast<std::size_t>(*item)];
        }
    });
    forEachChild(child(table, "dataFields"), "dataField", [&](const pugi::xml_node& d) {
        PivotModel::DataField df;
        df.field = fieldAt(xmlInt(attr(d, "fld")), "data field");
        const std::string function = attr(d, "subtotal").value();
        const auto fn = functionNamed(function);
        if (!fn)
            fail(where + " sums a data field by an unknown function ('" + function + "')");
        df.function = *fn;
        df.name = attr(d, "name") ? unescapeOoxml(attr(d, "name").value())
                                  : defaultDataName(*fn, cache->fields[static_cast<std::size_t>(df.field)].name);
        const std::string shownAs = attr(d, "showDataAs").value();
        if (!shownAs.empty() && shownAs != "normal")
            df.unsupported = "its values are shown as '" + shownAs + "'";
        m->dataFields.push_back(std::move(df));
    });
    m->rowGrandTotals = xmlBool(attr(table, "rowGrandTotals"), true);
    m->columnGrandTotals = xmlBool(attr(table, "colGrandTotals"), true);
    if (child(child(table, "filters"), "filter"))
        m->unsupported = "it filters items by label or value";
    // A grouped or calculated field in the layout changes every total.
    for (const auto* axis : {&m->rowFields, &m->columnFields, &m->pageFields})
        for (int32_t f : *axis)
            if (!cache->fields[static_cast<std::size_t>(f)].unsupported.empty())
                m->unsupported = cache->fields[static_cast<std::size_t>(f)].unsupported;
    return m;
}

}  // namespace xl::xlsx
