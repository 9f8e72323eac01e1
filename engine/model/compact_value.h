#pragma once
// An item's value in 16 bytes rather than the 40 of a Variant: a drill keeps one per cell
// it meets, and nearly all of them are numbers, Booleans, error values or empty. Any
// other value (a text, an object, an array, a currency amount) is kept whole, by pointer.

#include <automation/variant.h>

#include <cstdint>
#include <memory>

namespace klv {

class CompactValue {
public:
    CompactValue() = default;
    CompactValue(const automation::Variant& v) { set(v); }
    CompactValue(const CompactValue& other) { *this = other; }
    CompactValue& operator=(const CompactValue& other)
    {
        if (this != &other)
            set(other.get());
        return *this;
    }
    CompactValue& operator=(const automation::Variant& v)
    {
        set(v);
        return *this;
    }
    ~CompactValue() { reset(); }

    // The value as it was given.
    automation::Variant get() const;
    operator automation::Variant() const { return get(); }
    bool isEmpty() const { return kind_ == Kind::Empty; }

private:
    enum class Kind : uint8_t { Empty, Null, Integer, Long, Double, Date, Boolean, Error, Whole };
    void set(const automation::Variant& v);
    void reset() noexcept;

    union {
        double number_ = 0;
        int32_t integer_;
        bool boolean_;
        automation::Variant* whole_;
    };
    Kind kind_ = Kind::Empty;
};

}  // namespace klv
