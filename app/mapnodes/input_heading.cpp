#include "app/mapnodes/input_heading.h"

#include "engine/model/model_part.h"
#include "engine/model/model_types.h"

#include <automation/variant.h>

namespace kapp {

using namespace inputheading;

std::size_t inputHeadingOf(klv::ModelPart& input, bool ignoreZeroOrOne)
{
    if (warnsOfConstants(input, ignoreZeroOrOne))
        return Warnings;
    const klv::ModelPart::Glance seen = input.glance();
    return inputHeadingOfValue(seen.value, seen.textEmpty);
}

bool warnsOfConstants(const klv::ModelPart& input, bool ignoreZeroOrOne)
{
    const int32_t constant = input.FormulaContainsConstant();
    return constant == klv::klvFormulaContainsConstant ||
           (constant == klv::klvFormulaContainsConstZeroOrOne && !ignoreZeroOrOne);
}

std::size_t inputHeadingOfValue(const automation::Variant& value, bool textEmpty)
{
    if (textEmpty)
        return Blanks;
    if (value.isDate())
        return Dates;
    if (value.isError() || !automation::isNumeric(value))
        return General;
    // Only a number counts as zero here: a text reading as 0 is a typed text, and a
    // false Boolean is no number of the model.
    if (value.isNumber() && value.toDouble() == 0)
        return Zeros;
    return General;
}

}  // namespace kapp
