#include "automation/error.h"
#include "automation/variant.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace automation;

namespace {

int32_t errorOf(auto&& f)
{
    try {
        f();
    } catch (const AutomationError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(Variant, TypesAndTypeNames)
{
    struct Case {
        Variant v;
        VarType type;
        const char* name;
    } cases[] = {
        {Variant(), VarType::Empty, "Empty"},
        {Variant::null(), VarType::Null, "Null"},
        {Variant(int16_t{3}), VarType::Integer, "Integer"},
        {Variant(int32_t{3}), VarType::Long, "Long"},
        {Variant(2.5), VarType::Double, "Double"},
        {Variant(Currency{15000}), VarType::Currency, "Currency"},
        {Variant(Date{45000}), VarType::Date, "Date"},
        {Variant("x"), VarType::String, "String"},
        {Variant(true), VarType::Boolean, "Boolean"},
        {Variant::error(xlerr::NA), VarType::Error, "Error"},
        {Variant(ObjectRef{}), VarType::Object, "Nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.name;
        EXPECT_EQ(typeName(c.v), c.name);
    }
}

TEST(Variant, TextOfValues)
{
    struct Case {
        Variant v;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(0.1), "0.1"},
        {Variant(1.0 / 3.0), "0.333333333333333"},
        {Variant(1e20), "1E+20"},
        {Variant(1.5e-7), "1.5E-07"},
        {Variant(-42.0), "-42"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(Currency{12345}), "1.2345"},
        {Variant::error(xlerr::NA), "Error 2042"},
        {Variant(Date{45000}), "3/15/2023"},
        {Variant(Date{45000.75}), "3/15/2023 6:00:00 PM"},
        {Variant(Date{0.5}), "12:00:00 PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.v.toString(), c.text);
}

TEST(Variant, NumbersFromText)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12", true, 12}, {"  -3.5 ", true, -3.5}, {"1,000.25", true, 1000.25}, {"1E+20", true, 1e20},
        {"&HFF", true, 255}, {".5", true, 0.5}, {"", false, 0}, {"abc", false, 0}, {"1.2.3", false, 0},
        {"12abc", false, 0}, {"1e", false, 0},
    };
    for (const auto& c : cases) {
        double d = 0;
        EXPECT_EQ(parseNumber(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        }
        EXPECT_EQ(isNumeric(Variant(c.text)), c.ok) << c.text;
    }
}

TEST(Variant, ConversionRules)
{
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_TRUE(Variant("tRUE").toBool());
    EXPECT_FALSE(Variant("False").toBool());
    EXPECT_TRUE(Variant("2").toBool());
    EXPECT_EQ(errorOf([] { Variant("yes").toBool(); }), err::TypeMismatch);
    EXPECT_EQ(Variant(true).toDouble(), -1.0);
    EXPECT_EQ(Variant().toDouble(), 0.0);
    EXPECT_EQ(errorOf([] { Variant::null().toString(); }), err::InvalidUseOfNull);
    EXPECT_EQ(errorOf([] { Variant::error(2007).toDouble(); }), err::TypeMismatch);
    // Rounding half to even, as CLng does.
    EXPECT_EQ(Variant(2.5).toLong(), 2);
    EXPECT_EQ(Variant(3.5).toLong(), 4);
    EXPECT_EQ(Variant(-2.5).toLong(), -2);
    EXPECT_EQ(Variant("7.5").toLong(), 8);
    EXPECT_EQ(errorOf([] { Variant(3e9).toLong(); }), err::Overflow);
    EXPECT_EQ(errorOf([] { Variant(40000.0).toInteger(); }), err::Overflow);
}

TEST(Variant, ArraysKeepTheirLowerBounds)
{
    SafeArray a(0, 3);
    a.at(0) = Variant(1.0);
    a.at(2) = Variant("z");
    EXPECT_EQ(a.lbound(), 0);
    EXPECT_EQ(a.ubound(), 2);
    EXPECT_EQ(errorOf([&] { a.at(3); }), err::SubscriptOutOfRange);

    SafeArray m(1, 2, 1, 3);
    m.at(2, 3) = Variant(true);
    EXPECT_EQ(m.dims(), 2);
    EXPECT_EQ(m.ubound(2), 3);
    EXPECT_EQ(m.items().back(), Variant(true));  // stored row by row

    Variant v(m);
    Variant copy = v;
    copy.array().at(1, 1) = Variant(5.0);  // arrays are values
    EXPECT_TRUE(v.array().at(1, 1).isEmpty());
}
