#pragma once
// Rounding as the program does it: the double is first read as the decimal number
// it shows with 15 significant digits, and that decimal is rounded. So ROUND(2.675, 2)
// gives 2.68 although the nearest double to 2.675 lies just below it.

namespace xl::functions {

enum class RoundMode {
    HalfAwayFromZero,  // ROUND
    AwayFromZero,      // ROUNDUP
    TowardZero,        // ROUNDDOWN, TRUNC
};

// Rounds to `digits` places after the decimal point (negative: to the left of it).
double roundDecimal(double value, int digits, RoundMode mode);

// The double as the program keeps it after arithmetic: read back from its 15-digit
// decimal form. Used where a result must compare equal to the typed number.
double toFifteenDigits(double value);

}  // namespace xl::functions
