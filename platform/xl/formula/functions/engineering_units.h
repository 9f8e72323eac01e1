#pragma once
// The units CONVERT knows, by quantity, each with its size in the quantity's base unit.

#include <optional>
#include <string_view>

namespace xl::functions {

enum class Quantity { Mass, Distance, Time, Pressure, Force, Energy, Power, Magnetism, Temperature, Volume, Area, Information, Speed };

struct Unit {
    std::string_view name;
    Quantity quantity;
    // One unit is size / per base units (gram, metre, second, pascal, newton, joule,
    // watt, tesla, degree Celsius, m3, m2, bit, m/s); the ratio keeps definitions such
    // as 1852/3600 m/s exact. A temperature is first shifted by offset: Fahrenheit is
    // (F - 32) * 5 / 9 degrees Celsius.
    double size;
    double per;
    bool takesPrefix;   // a metric unit: "km", "mPa", "kibyte"
    int dimension = 1;  // 2 for areas, 3 for volumes written as a power of a length: "km2" is 10^6 m2
    double offset = 0;
};

// A unit by its exact name (names are case-sensitive), without prefix.
const Unit* findUnit(std::string_view name);

// A unit name with an optional decimal or, for information, binary prefix, and the
// factor the prefix multiplies the unit by; nullopt when the name is no unit. Given a
// quantity, only a reading of that quantity ("pc" is the parsec, or as energy a
// pico-calorie).
struct PrefixedUnit {
    const Unit* unit;
    double factor;
};
std::optional<PrefixedUnit> findPrefixedUnit(std::string_view name, std::optional<Quantity> quantity = std::nullopt);

}  // namespace xl::functions
