// Database functions: DSUM, DCOUNT, DCOUNTA, DAVERAGE, DGET, DMAX, DMIN, DPRODUCT,
// DSTDEV, DSTDEVP, DVAR and DVARP over the records of a list with a heading row.
//
// The criteria range is read as the spreadsheet programs read it: a heading row that
// names columns of the database, then rows of conditions. The conditions of one row
// must all hold (a column named twice takes both), any row may hold; an empty cell
// holds for every record, so an empty row takes every record. Conditions are those of
// COUNTIF, but a text without an operator matches texts that begin with it.

#include "formula/function_registry.h"
#include "formula/functions/criteria.h"
#include "formula/functions/function_support.h"
#include "formula/functions/statistical_support.h"

#include <automation/text.h>

#include <cmath>
#include <limits>
#include <vector>

namespace xl::formula {
namespace {

using namespace xl::functions;

// A condition of the criteria range on one database column; a heading that names
// no column makes the condition its own value's truth (a computed criterion read
// once, not per record).
struct Condition {
    int32_t column = -1;
    std::optional<Criterion> criterion;
    bool constant = true;
};

std::string headingText(const Value& v)
{
    if (v.isEmpty() || v.isError())
        return {};
    std::string s;
    ErrorValue e{};
    take(toText(v), s, e);
    return s;
}

// A text condition without an operator is one on texts that begin with it.
Value criterionValue(const Value& v)
{
    if (!v.isText() || v.text().empty())
        return v;
    const char first = v.text().front();
    if (first == '<' || first == '>' || first == '=' || textToNumber(v.text(), false) ||
        automation::equalsNoCase(v.text(), "TRUE") || automation::equalsNoCase(v.text(), "FALSE") ||
        first == '#')
        return v;
    return Value(v.text() + "*");
}

struct Database {
    Grid records;  // the heading row excluded
    int32_t field = -1;  // none: whole records (DCOUNT, DCOUNTA)
    std::vector<std::vector<Condition>> rows;  // criteria rows, any of which may hold
    bool everyRecord = false;  // an empty criteria row
};

// The column a field names: its heading (without regard to case) or its number.
std::variant<int32_t, ErrorValue> fieldColumn(CallContext& call, const Grid& db, int index)
{
    const Value f = call.scalar(call.arg(index));
    if (f.isError())
        return f.error();
    if (f.isText()) {
        for (int32_t c = 0; c < db.columns(); ++c)
            if (automation::equalsNoCase(headingText(db.at(0, c)), f.text()))
                return c;
        return ErrorValue::Value;
    }
    if (!f.isNumber())
        return ErrorValue::Value;
    const double n = std::trunc(f.number());
    if (n < 1 || n > db.columns())
        return ErrorValue::Value;
    return static_cast<int32_t>(n) - 1;
}

std::variant<Database, ErrorValue> readDatabase(CallContext& call, bool fieldOptional)
{
    auto dbOr = Grid::from(call, call.arg(0));
    if (const auto* e = std::get_if<ErrorValue>(&dbOr))
        return *e;
    const Grid& db = std::get<Grid>(dbOr);
    if (db.rows() < 1)
        return ErrorValue::Value;
    Database out{db.part(1, 0, std::max(0, db.usedRows() - 1), db.columns())};
    if (!(fieldOptional && call.isMissing(1))) {
        const auto field = fieldColumn(call, db, 1);
        if (const auto* e = std::get_if<ErrorValue>(&field))
            return *e;
        out.field = std::get<int32_t>(field);
    }

    auto critOr = Grid::from(call, call.arg(2));
    if (const auto* e = std::get_if<ErrorValue>(&critOr))
        return *e;
    const Grid& crit = std::get<Grid>(critOr);
    if (crit.rows() < 2)
        return ErrorValue::Value;
    // Rows past the sheet's used area are empty, and an empty row takes every record.
    if (crit.usedRows() < crit.rows())
        out.everyRecord = true;
    const bool d1904 = uses1904(call);
    std::vector<int32_t> columnOf(static_cast<std::size_t>(crit.columns()), -1);
    for (int32_t c = 0; c < crit.columns(); ++c) {
        const std::string heading = headingText(crit.at(0, c));
        for (int32_t dc = 0; dc < db.columns() && !heading.empty(); ++dc)
            if (automation::equalsNoCase(headingText(db.at(0, dc)), heading)) {
                columnOf[static_cast<std::size_t>(c)] = dc;
                break;
            }
    }
    for (int32_t r = 1; r < crit.usedRows() && !out.everyRecord; ++r) {
        std::vector<Condition> row;
        for (int32_t c = 0; c < crit.columns(); ++c) {
            const Value v = crit.at(r, c);
            if (v.isEmpty() || (v.isText() && v.text().empty()))
                continue;
            Condition cond;
            cond.column = columnOf[static_cast<std::size_t>(c)];
            if (cond.column >= 0)
                cond.criterion.emplace(criterionValue(v), d1904);
            else
                cond.constant = v.isBoolean() ? v.boolean() : v.isNumber() && v.number() != 0;
            row.push_back(std::move(cond));
        }
        if (row.empty())
            out.everyRecord = true;
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool recordMatches(const Database& db, int32_t record)
{
    if (db.everyRecord)
        return true;
    for (const auto& row : db.rows) {
        bool all = true;
        for (const auto& cond : row) {
            all = cond.criterion ? cond.criterion->matches(db.records.at(record, cond.column)) : cond.constant;
            if (!all)
                break;
        }
        if (all)
            return true;
    }
    return false;
}

// The field's values of the matching records, in order.
template <class F>
void forEachMatch(const Database& db, F&& visit)
{
    for (int32_t r = 0; r < db.records.rows(); ++r)
        if (recordMatches(db, r))
            visit(r);
}

enum class Total { Sum, Average, Max, Min, Product, StdevS, StdevP, VarS, VarP };

template <Total T>
Value numericTotal(CallContext& call)
{
    auto dbOr = readDatabase(call, false);
    if (const auto* e = std::get_if<ErrorValue>(&dbOr))
        return *e;
    const Database& db = std::get<Database>(dbOr);
    std::vector<double> numbers;
    std::optional<ErrorValue> err;
    forEachMatch(db, [&](int32_t r) {
        const Value v = db.records.at(r, db.field);
        if (v.isNumber())
            numbers.push_back(v.number());
        else if (v.isError() && !err)
            err = v.error();
    });
    if (err)
        return *err;
    double result = 0;
    switch (T) {
    case Total::Sum:
        for (double d : numbers)
            result += d;
        break;
    case Total::Average:
        if (numbers.empty())
            return ErrorValue::Div0;
        result = mean(numbers);
        break;
    case Total::Max:
    case Total::Min:
        if (numbers.empty())
            return 0.0;
        result = numbers.front();
        for (double d : numbers)
            result = T == Total::Max ? std::max(result, d) : std::min(result, d);
        break;
    case Total::Product:
        if (numbers.empty())
            return 0.0;
        result = 1;
        for (double d : numbers)
            result *= d;
        break;
    default: {
        const bool sample = T == Total::StdevS || T == Total::VarS;
        const auto var = variance(numbers, sample);
        if (!var)
            return ErrorValue::Div0;
        result = T == Total::StdevS || T == Total::StdevP ? std::sqrt(*var) : *var;
    }
    }
    return numberResult(result);
}

// DCOUNT counts numbers of the field, DCOUNTA values that are not empty; without a
// field, the matching records.
template <bool Any>
Value fnDCount(CallContext& call)
{
    auto dbOr = readDatabase(call, true);
    if (const auto* e = std::get_if<ErrorValue>(&dbOr))
        return *e;
    const Database& db = std::get<Database>(dbOr);
    double count = 0;
    forEachMatch(db, [&](int32_t r) {
        if (db.field < 0) {
            ++count;
            return;
        }
        const Value v = db.records.at(r, db.field);
        if (Any ? !v.isEmpty() : v.isNumber())
            ++count;
    });
    return count;
}

// DGET: the field of the one matching record; #VALUE! for none, #NUM! for several.
Value fnDGet(CallContext& call)
{
    auto dbOr = readDatabase(call, false);
    if (const auto* e = std::get_if<ErrorValue>(&dbOr))
        return *e;
    const Database& db = std::get<Database>(dbOr);
    int found = 0;
    Value result;
    forEachMatch(db, [&](int32_t r) {
        if (found++ == 0)
            result = db.records.at(r, db.field);
    });
    if (found == 0)
        return ErrorValue::Value;
    if (found > 1)
        return ErrorValue::Num;
    return result;
}

}  // namespace

void registerDatabaseFunctions(FunctionRegistry& r)
{
    r.add({"DSUM", 3, 3, "rvr", 0, numericTotal<Total::Sum>});
    r.add({"DAVERAGE", 3, 3, "rvr", 0, numericTotal<Total::Average>});
    r.add({"DMAX", 3, 3, "rvr", 0, numericTotal<Total::Max>});
    r.add({"DMIN", 3, 3, "rvr", 0, numericTotal<Total::Min>});
    r.add({"DPRODUCT", 3, 3, "rvr", 0, numericTotal<Total::Product>});
    r.add({"DSTDEV", 3, 3, "rvr", 0, numericTotal<Total::StdevS>});
    r.add({"DSTDEVP", 3, 3, "rvr", 0, numericTotal<Total::StdevP>});
    r.add({"DVAR", 3, 3, "rvr", 0, numericTotal<Total::VarS>});
    r.add({"DVARP", 3, 3, "rvr", 0, numericTotal<Total::VarP>});
    r.add({"DCOUNT", 3, 3, "rvr", 0, fnDCount<false>});
    r.add({"DCOUNTA", 3, 3, "rvr", 0, fnDCount<true>});
    r.add({"DGET", 3, 3, "rvr", 0, fnDGet});
}

}  // namespace xl::formula
