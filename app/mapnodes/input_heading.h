#pragma once
// The headings of an inputs map, and which one an input goes under.

#include <array>
#include <cstddef>

namespace automation {
class Variant;
}
namespace klv {
class ModelPart;
}

namespace kapp {

struct InputHeading {
    const char* key;
    const char* text;
};

// In the order the map shows them.
namespace inputheading {
inline constexpr std::size_t General = 0, Blanks = 1, Zeros = 2, Dates = 3, Warnings = 4;
}
inline constexpr std::array<InputHeading, 5> kInputHeadings{{
    {"hdGeneral", "General"}, {"hdBlanks", "Blanks"}, {"hdZeros", "Zeros"}, {"hdDates", "Dates"}, {"hdWarnings", "Warnings"},
}};

// The position in kInputHeadings of the heading the input goes under: a formula holding
// a constant under Warnings (one whose only constants are 0 or 1 only when they are not
// ignored), then blanks, dates, zeros, and everything else under General. The input's
// value and text are read as SetResultsValues reads them (ModelPart::glance), or taken
// as they stand once its results are set; its shown texts are left for its node to make.
std::size_t inputHeadingOf(klv::ModelPart& input, bool ignoreZeroOrOne);

// The same in two steps, for a caller that reads the input's texts anyway: whether its
// formula's constants put it under Warnings, read first without reading the input; else
// the heading its value and shown text give it, as read by ModelPart::readShownTexts.
bool warnsOfConstants(const klv::ModelPart& input, bool ignoreZeroOrOne);
std::size_t inputHeadingOfValue(const automation::Variant& value, bool textEmpty);

}  // namespace kapp
