// A formula of a shared shape whose steps are known (ShapeTokens::Step): its references
// and literals taken in the order a walk of its tokens takes them, without tokens.

#include "engine/errortrap/procedure.h"
#include "engine/parser/parser_impl.h"

#include <xl/xl.h>

TRK_MODULE("Parser")

namespace klv {

bool ParserImpl::walk_steps(const KeptFormula& formula)
{
    bool result = false;
    KLV_FUNC("do_parse", result);
    using Step = ShapeTokens::Step;
    const std::vector<Step>* steps = nullptr;
    TRK(steps = shapes_.stepsAt(formula.shape(), movedParts_));
    if (!steps)
        return result;
    result = true;  // read: a tail that leaves does not send the formula to its tokens
    ++keptTokenReads_;
    std::string text;
    xl::WorkbookPtr book;
    TRK(book = current_part->Workbook());
    for (const Step& s : *steps) {
        switch (s.kind) {
        case Step::Kind::Constant: TRK(flag_contains_constant(s.text)); break;
        case Step::Kind::String: TRK(markConstant()); break;
        case Step::Kind::Error: TRK(markError()); break;
        case Step::Kind::Cells: {
            const ShapeTokens::A1Part* parts = s.moving < 0 ? s.parts : movedParts_[s.moving].parts;
            const std::string& sheet = s.sheetWritten ? s.text : itemSheet();
            if (s.count == 1) {
                TRK(add_cell_at(book, sheet, parts[0].row + 1, parts[0].column + 1));
            } else {
                TRK(ShapeTokens::writeA1(parts, s.count, text));
                TRK(add_cell_precedents(book, sheet, text, *found_precedents));
            }
            break;
        }
        }
    }
    return result;
}

}  // namespace klv
