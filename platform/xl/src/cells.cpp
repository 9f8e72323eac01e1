#include "src/cells.h"

#include "src/calc_engine.h"

#include "numfmt/column_fit.h"
#include "numfmt/number_format.h"

#include <automation/text.h>

#include <cmath>

namespace xl::detail {

CalcEngine& calcOf(const SheetData& sheet)
{
    sheet.check();
    return *sheet.book->app->calc;
}

namespace {

// A number under a date or currency format reads as a Date or a Currency.
automation::Variant typedVariant(const formula::Value& v, const numfmt::NumberFormat& f)
{
    if (v.isNumber()) {
        if (f.isDateTime())
            return automation::Date{v.number()};
        if (f.isCurrency())
            return automation::Currency::fromDouble(v.number());
        return v.number();
    }
    return plainVariant(v);
}

numfmt::FormatOptions formatOptions(const BookData& book)
{
    numfmt::FormatOptions options;
    if (book.date1904)
        options.dateSystem = numfmt::DateSystem::Date1904;
    return options;
}

}  // namespace

automation::Variant readCell(SheetData& sheet, int32_t row, int32_t col, bool typed)
{
    auto v = calcOf(sheet).cellValue(sheet, row, col);
    // A book whose styles all show numbers as General types no number: no style looked up.
    if (typed && v.isNumber() && sheet.book->numbersFormatted) {
        const auto& code = sheet.book->style(sheet.styleAt(row, col)).numberFormat;
        if (code != "General")
            return typedVariant(v, numfmt::NumberFormat::get(code));
    }
    return plainVariant(v);
}

CellPlace::Contents readCellContents(SheetData& sheet, int32_t row, int32_t col)
{
    const auto v = calcOf(sheet).cellValue(sheet, row, col);
    // A book whose styles all show numbers as General looks up no style.
    const auto& f = sheet.book->numbersFormatted
                        ? numfmt::NumberFormat::get(sheet.book->style(sheet.styleAt(row, col)).numberFormat)
                        : numfmt::NumberFormat::general();
    return {typedVariant(v, f), displayText(v, f, sheet.columnWidth(col), formatOptions(*sheet.book))};
}

automation::Variant plainVariant(const formula::Value& v)
{
    if (v.isError())
        return automation::Variant::error(static_cast<int32_t>(v.error()));
    return formula::toVariant(v);
}

bool cellHasFormula(const SheetData& sheet, int32_t row, int32_t col)
{
    return sheet.formulaAt(row, col) != nullptr || sheet.arrayTopOf(row, col) != nullptr;
}

std::string cellFormula(SheetData& sheet, int32_t row, int32_t col, bool r1c1)
{
    // A member of an array formula shows the formula of the block's top-left cell.
    auto* fc = sheet.formulaAt(row, col);
    if (!fc)
        fc = sheet.arrayTopOf(row, col);
    if (fc) {
        if (!sheet.rawFormulas.empty())
            if (auto it = sheet.rawFormulas.find(SheetData::cellKey(fc->row, fc->col)); it != sheet.rawFormulas.end())
                return "=" + it->second;
        return calcOf(sheet).formulaText(*fc, r1c1);
    }
    auto v = calcOf(sheet).cellValue(sheet, row, col);
    switch (v.kind()) {
    case formula::ValueKind::Number:
        return formula::numberText(v.number());
    case formula::ValueKind::Text:
        return v.text();
    case formula::ValueKind::Boolean:
        return v.boolean() ? "TRUE" : "FALSE";
    case formula::ValueKind::Error:
        return std::string(formula::errorText(v.error()));
    default:
        return {};
    }
}

namespace {

formula::Value constantFromText(const std::string& s, bool date1904)
{
    if (s.empty())
        return {};
    // A number past what a cell holds ("1e400") stays the text typed.
    if (auto n = formula::textToNumber(s, date1904); n && std::isfinite(*n))
        return *n;
    if (automation::equalsNoCase(s, "TRUE"))
        return true;
    if (automation::equalsNoCase(s, "FALSE"))
        return false;
    if (auto e = formula::errorFromText(s))
        return *e;
    return s;
}

}  // namespace

void enterCell(SheetData& sheet, int32_t row, int32_t col, const automation::Variant& v, bool r1c1, bool notify)
{
    auto& calc = calcOf(sheet);
    if (v.isString()) {
        const auto& s = v.string();
        if (s.size() > 1 && s[0] == '=') {
            calc.setFormula(sheet, row, col, calc.compile(s, r1c1, row, col), std::nullopt, notify);
            return;
        }
        // A leading apostrophe enters the rest as text, whatever it looks like.
        if (!s.empty() && s[0] == '\'') {
            calc.setConstant(sheet, row, col, s.substr(1), notify);
            return;
        }
        const auto& code = sheet.book->style(sheet.styleAt(row, col)).numberFormat;
        if (code == "@")
            calc.setConstant(sheet, row, col, s, notify);
        else
            calc.setConstant(sheet, row, col, constantFromText(s, sheet.book->date1904), notify);
        return;
    }
    writeCell(sheet, row, col, v, notify);
}

void writeCell(SheetData& sheet, int32_t row, int32_t col, const automation::Variant& v, bool notify)
{
    auto& calc = calcOf(sheet);
    if (v.isString()) {
        enterCell(sheet, row, col, v, false, notify);
        return;
    }
    if (v.isDate()) {
        // A date keeps a date format: a General cell gets the short date form.
        auto style = sheet.book->style(sheet.styleForChange(row, col));
        if (!numfmt::NumberFormat::get(style.numberFormat).isDateTime()) {
            style.numberFormat = std::string(numfmt::kShortDateCode);
            sheet.setStyle(row, col, sheet.book->addStyle(style));
        }
    } else if (v.type() == automation::VarType::Currency) {
        auto style = sheet.book->style(sheet.styleForChange(row, col));
        if (!numfmt::NumberFormat::get(style.numberFormat).isCurrency()) {
            style.numberFormat = "$#,##0.00";
            sheet.setStyle(row, col, sheet.book->addStyle(style));
        }
    }
    if (v.isObject() || v.isArray())
        raise(automation::err::TypeMismatch);
    calc.setConstant(sheet, row, col, CalcEngine::fromVariant(v), notify);
}

std::string cellText(SheetData& sheet, int32_t row, int32_t col)
{
    auto v = calcOf(sheet).cellValue(sheet, row, col);
    const auto& f = numfmt::NumberFormat::get(sheet.book->style(sheet.styleAt(row, col)).numberFormat);
    return displayText(v, f, sheet.columnWidth(col), formatOptions(*sheet.book));
}

std::string displayText(const formula::Value& v, const numfmt::NumberFormat& f, double columnWidth,
                        const numfmt::FormatOptions& options)
{
    numfmt::Value nv;
    switch (v.kind()) {
    case formula::ValueKind::Number:
        nv = numfmt::Value::fromNumber(v.number());
        break;
    case formula::ValueKind::Text:
        nv = numfmt::Value::fromText(v.text());
        break;
    case formula::ValueKind::Boolean:
        nv = numfmt::Value::fromBoolean(v.boolean());
        break;
    case formula::ValueKind::Error:
        nv = numfmt::Value::fromError(static_cast<int32_t>(v.error()));
        break;
    default:
        return {};
    }
    return numfmt::fitToWidth(f, nv, columnWidth, options);
}

}  // namespace xl::detail
