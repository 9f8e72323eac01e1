#include "formula/functions/criteria.h"

#include <automation/text.h>

namespace xl::functions {

using formula::Value;

Criterion::Criterion(const Value& criterion, bool date1904) : date1904_(date1904)
{
    switch (criterion.kind()) {
    case formula::ValueKind::Number:
        number_ = criterion.number();
        break;
    case formula::ValueKind::Boolean:
        kind_ = Kind::Boolean;
        boolean_ = criterion.boolean();
        break;
    case formula::ValueKind::Error:
        kind_ = Kind::Error;
        error_ = criterion.error();
        break;
    case formula::ValueKind::Text: {
        std::string_view s = criterion.text();
        bool hasOp = true;
        if (s.starts_with("<=")) op_ = Op::Le, s.remove_prefix(2);
        else if (s.starts_with(">=")) op_ = Op::Ge, s.remove_prefix(2);
        else if (s.starts_with("<>")) op_ = Op::Ne, s.remove_prefix(2);
        else if (s.starts_with("=")) op_ = Op::Eq, s.remove_prefix(1);
        else if (s.starts_with("<")) op_ = Op::Lt, s.remove_prefix(1);
        else if (s.starts_with(">")) op_ = Op::Gt, s.remove_prefix(1);
        else hasOp = false;
        if (s.empty() && (op_ == Op::Eq || op_ == Op::Ne)) {
            kind_ = Kind::Blank;
            blankAlsoEmptyText_ = !hasOp;
        } else if (const auto n = formula::textToNumber(s, date1904_)) {
            number_ = *n;
        } else if (automation::equalsNoCase(s, "TRUE") || automation::equalsNoCase(s, "FALSE")) {
            kind_ = Kind::Boolean;
            boolean_ = automation::equalsNoCase(s, "TRUE");
        } else if (const auto e = formula::errorFromText(s)) {
            kind_ = Kind::Error;
            error_ = *e;
        } else {
            kind_ = Kind::Text;
            text_ = std::string(s);
            pattern_.emplace(text_);
        }
        break;
    }
    default:  // an empty cell stands for 0
        break;
    }
    matchesEmpty_ = matches(Value());
}

bool Criterion::ordered(int cmp) const
{
    switch (op_) {
    case Op::Lt: return cmp < 0;
    case Op::Le: return cmp <= 0;
    case Op::Gt: return cmp > 0;
    case Op::Ge: return cmp >= 0;
    default: return false;
    }
}

bool Criterion::matchesEqual(const Value& v) const
{
    switch (kind_) {
    case Kind::Number:
        if (v.isNumber())
            return v.number() == number_;
        if (v.isText()) {
            const auto n = formula::textToNumber(v.text(), date1904_);
            return n && *n == number_;
        }
        return false;
    case Kind::Text:
        return v.isText() && pattern_->matches(v.text());
    case Kind::Boolean:
        return v.isBoolean() && v.boolean() == boolean_;
    case Kind::Error:
        return v.isError() && v.error() == error_;
    case Kind::Blank:
        return v.isEmpty() || (blankAlsoEmptyText_ && v.isText() && v.text().empty());
    }
    return false;
}

bool Criterion::matches(const Value& v) const
{
    if (op_ == Op::Eq)
        return matchesEqual(v);
    if (op_ == Op::Ne)
        return !matchesEqual(v);
    switch (kind_) {
    case Kind::Number:
        return v.isNumber() && ordered(v.number() < number_ ? -1 : v.number() > number_ ? 1 : 0);
    case Kind::Text:
        return v.isText() && ordered(automation::compareNoCase(v.text(), text_));
    case Kind::Boolean:
        return v.isBoolean() && ordered(static_cast<int>(v.boolean()) - static_cast<int>(boolean_));
    default:
        return false;
    }
}

}  // namespace xl::functions
