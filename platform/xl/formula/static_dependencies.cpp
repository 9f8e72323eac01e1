#include "formula/static_dependencies.h"

#include "formula/eval_context.h"

#include <utility>

namespace xl::formula {

ReferenceTarget prefixTarget(const Formula& formula, const RefNode& ref, BookId book, SheetId sheet, EvalContext& host)
{
    ReferenceTarget t;
    t.book = book;
    t.firstSheet = t.lastSheet = sheet;
    const SheetPrefix& p = formula.prefixes[ref.prefix];
    const auto b = p.book.empty() ? std::optional<BookId>(book) : host.findBook(p.book);
    if (!b) {
        t.kind = ReferenceTarget::UnknownBook;
        return t;
    }
    t.book = *b;
    if (!p.firstSheet.empty()) {
        const auto first = host.findSheet(*b, p.firstSheet);
        if (!first) {
            t.kind = ReferenceTarget::UnknownSheet;
            return t;
        }
        t.firstSheet = t.lastSheet = *first;
        if (!p.lastSheet.empty()) {
            const auto last = host.findSheet(*b, p.lastSheet);
            if (!last) {
                t.kind = ReferenceTarget::UnknownSheet;
                return t;
            }
            t.lastSheet = *last;
            if (t.lastSheet < t.firstSheet)
                std::swap(t.firstSheet, t.lastSheet);
        }
    } else if (*b != book) {
        t.firstSheet = t.lastSheet = 0;
    }
    return t;
}

std::optional<StaticDependencies> StaticDependencies::of(const Formula& formula, const CellAddress& at,
                                                         EvalContext& host)
{
    // The same walk as dependenciesOf: a range between plain references counts as its
    // covering area, every other reference on its own.
    StaticDependencies plan;
    const auto& nodes = formula.nodes;
    std::size_t other = 0;  // a node in no plain range: the ranges around it are not plain either
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        switch (n.kind) {
        case NodeKind::Name:
        case NodeKind::Structured:
            return std::nullopt;
        case NodeKind::Reference: {
            const RefNode& r = formula.references[n.index];
            const auto t = referenceTarget(formula, r, at.book, at.sheet, host);
            // References to books or sheets the host does not know read nothing.
            if (t.kind == ReferenceTarget::Found)
                plan.items_.push_back({&r, nullptr, t});
            break;
        }
        case NodeKind::Binary: {
            if (n.op != Op::Range)
                break;
            bool plain = !(i < other && other < i + n.span);
            for (std::size_t k = i; k < i + n.span && plain; ++k) {
                const Node& m = nodes[k];
                plain = m.kind == NodeKind::Reference || m.kind == NodeKind::Paren ||
                        (m.kind == NodeKind::Binary && m.op == Op::Range);
                if (!plain)
                    other = k;
            }
            if (!plain)
                break;  // a computed operand: its references count one by one
            if (n.span != 3)
                return std::nullopt;  // nested ranges and parentheses: left to the interpreter
            const RefNode& a = formula.references[nodes[i + 1].index];
            const RefNode& b = formula.references[nodes[i + 2].index];
            const auto ta = referenceTarget(formula, a, at.book, at.sheet, host);
            const auto tb = referenceTarget(formula, b, at.book, at.sheet, host);
            // A range across books or sheets is #VALUE!, and one with an unknown end #REF!:
            // neither reads anything.
            if (ta.kind == ReferenceTarget::Found && tb.kind == ReferenceTarget::Found && ta.book == tb.book &&
                ta.firstSheet == tb.firstSheet && ta.lastSheet == tb.lastSheet)
                plan.items_.push_back({&a, &b, ta});
            i += n.span - 1;
            break;
        }
        default:
            break;
        }
    }
    return plan;
}

void StaticDependencies::areasAt(int32_t row, int32_t column, std::vector<Area>& out) const
{
    for (const auto& item : items_) {
        Area a{item.target.book, item.target.firstSheet, item.target.lastSheet, 0, 0, 0, 0};
        if (!placeReference(*item.first, row, column, a))
            continue;
        if (item.second) {
            Area b;
            if (!placeReference(*item.second, row, column, b))
                continue;
            a.firstRow = std::min(a.firstRow, b.firstRow);
            a.lastRow = std::max(a.lastRow, b.lastRow);
            a.firstColumn = std::min(a.firstColumn, b.firstColumn);
            a.lastColumn = std::max(a.lastColumn, b.lastColumn);
        }
        out.push_back(a);
    }
}

}  // namespace xl::formula
