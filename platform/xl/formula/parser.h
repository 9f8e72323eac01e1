#pragma once
// Formula text to a compiled Formula.

#include "formula/ast.h"
#include "formula/lexer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace xl::formula {

class FunctionRegistry;

struct ParseOptions {
    RefStyle style = RefStyle::A1;
    // The formula's cell: relative A1 references are stored as offsets from it.
    int32_t row = 0;
    int32_t column = 0;
    const FunctionRegistry* functions = nullptr;  // null: FunctionRegistry::builtin()
    // A known function called with too few or too many arguments is a syntax error, as
    // when a user enters it; off (for formulas read from files), such a call parses
    // and evaluates to #VALUE!.
    bool checkArgumentCounts = true;
    // Parentheses, function calls and signs nested deeper than this are a syntax error
    // (everything that walks a formula recurses once per level; a chain of operators
    // is walked without recursion and may be of any length).
    int maxNesting = 256;
    // The text is a file's: the prefixes files give newer functions and LET and LAMBDA
    // names ("_xlfn.", "_xlfn._xlws.", "_xlpm.") are read off the names and kept beside
    // them (Node::filePrefix), whether or not the function is known.
    bool filePrefixes = false;
};

struct ParseResult {
    std::shared_ptr<const Formula> formula;  // null on a syntax error
    std::string error;                       // what is wrong, in English
    uint32_t errorOffset = 0;                // where in the text
    explicit operator bool() const { return formula != nullptr; }
};

// Parses "=expr" or "expr". Unknown functions and names parse; they evaluate to #NAME?.
ParseResult parseFormula(std::string_view text, const ParseOptions& options = {});

// Parses text that must be a reference or a name alone (INDIRECT's, the host's
// Range("...")); null when it is anything else.
std::shared_ptr<const Formula> parseReferenceText(std::string_view text, const ParseOptions& options = {});

}  // namespace xl::formula
