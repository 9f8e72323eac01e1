#pragma once
// Words of a formula that are neither names nor plain references, told from the text
// before the host is asked about the rest.

#include "engine/parser/formula_tokens.h"

#include <cstdint>
#include <vector>

namespace klv {

// A sheet-qualified intersection (Sheet2!A1:B5 Sheet2!B2:C3), which the cut leaves in
// pieces around its blanks, joined into one "RANGE" token of its whole text. On the
// tokens as cut, before any is classified.
void joinQualifiedIntersections(FormulaTokens& tokens);

// The variables of LET calls: each name and every later use of it inside its call
// becomes an "END TOKEN" (the host reads the bound value there; the value's own
// references are walked where it is written), and leaves hostKinds.
void markLetVariables(FormulaTokens& tokens, std::vector<int32_t>& hostKinds);

}  // namespace klv
