#include "engine/model/compact_value.h"

namespace klv {

using automation::Variant;
using automation::VarType;

void CompactValue::set(const Variant& v)
{
    reset();
    switch (v.type()) {
    case VarType::Empty: kind_ = Kind::Empty; break;
    case VarType::Null: kind_ = Kind::Null; break;
    case VarType::Integer: kind_ = Kind::Integer; integer_ = v.toInteger(); break;
    case VarType::Long: kind_ = Kind::Long; integer_ = v.toLong(); break;
    case VarType::Double: kind_ = Kind::Double; number_ = v.toDouble(); break;
    case VarType::Date: kind_ = Kind::Date; number_ = v.toDate().serial; break;
    case VarType::Boolean: kind_ = Kind::Boolean; boolean_ = v.boolean(); break;
    case VarType::Error: kind_ = Kind::Error; integer_ = v.errorCode(); break;
    default:
        whole_ = new Variant(v);
        kind_ = Kind::Whole;
        break;
    }
}

void CompactValue::reset() noexcept
{
    if (kind_ == Kind::Whole)
        delete whole_;
    kind_ = Kind::Empty;
    number_ = 0;
}

Variant CompactValue::get() const
{
    switch (kind_) {
    case Kind::Empty: return {};
    case Kind::Null: return Variant::null();
    case Kind::Integer: return Variant(int16_t(integer_));
    case Kind::Long: return Variant(integer_);
    case Kind::Double: return Variant(number_);
    case Kind::Date: return Variant(automation::Date{number_});
    case Kind::Boolean: return Variant(boolean_);
    case Kind::Error: return Variant::error(integer_);
    case Kind::Whole: return *whole_;
    }
    return {};
}

}  // namespace klv
