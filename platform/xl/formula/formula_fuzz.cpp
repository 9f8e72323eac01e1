// Fuzz target: formula text through the tokenizer, the parser and the printer. What
// parses must print to a text that parses again and prints the same: the printed form
// is what a save writes and the next open reads.

#include "formula/lexer.h"
#include "formula/parser.h"
#include "formula/printer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace xl::formula;
    if (size < 1)
        return 0;
    // The first byte picks the reference style and the formula's cell.
    const uint8_t how = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    ParseOptions po;
    po.style = (how & 1) ? RefStyle::R1C1 : RefStyle::A1;
    po.row = (how & 2) ? 1048576 : 1 + (how >> 4);
    po.column = (how & 4) ? 16384 : 1 + (how >> 5);
    po.checkArgumentCounts = (how & 8) != 0;
    tokenize(text, po.style);
    const ParseResult first = parseFormula(text, po);
    if (!first)
        return 0;
    PrintOptions pr;
    pr.style = po.style;
    pr.row = po.row;
    pr.column = po.column;
    const std::string printed = printFormula(*first.formula, pr);
    const ParseResult again = parseFormula(printed, po);
    if (!again) {
        std::fprintf(stderr, "printed text does not parse: [%s] -> [%s]: %s\n", text.c_str(), printed.c_str(),
                     again.error.c_str());
        std::abort();
    }
    const std::string reprinted = printFormula(*again.formula, pr);
    if (reprinted != printed) {
        std::fprintf(stderr, "round trip differs: [%s] -> [%s] -> [%s]\n", text.c_str(), printed.c_str(),
                     reprinted.c_str());
        std::abort();
    }
    return 0;
}
