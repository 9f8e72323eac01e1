// The cells, names and tables a formula reads, found without computing it.

#include "formula/ast.h"
#include "formula/detail/node_value.h"

namespace xl::formula {

using detail::nodeValue;
using detail::tableData;

Dependencies dependenciesOf(const Formula& formula, const CellAddress& at, EvalContext& host)
{
    Dependencies d;
    d.dynamic = formula.hasDynamicReferences();
    // A range between plain references ("Sheet1!A1:Sheet1!C3", "A1:B2:D1") reads the
    // cells between them too: its covering area counts, not its corners.
    // A node found to be something else tells every range around it at once: a chain of
    // ranges is scanned once, not once per range.
    std::size_t other = 0;
    auto plainRange = [&](std::size_t i) {
        const Node& n = formula.nodes[i];
        if (n.kind != NodeKind::Binary || n.op != Op::Range)
            return false;
        if (i < other && other < i + n.span)
            return false;
        for (std::size_t k = i; k < i + n.span; ++k) {
            const Node& m = formula.nodes[k];
            const bool ok = m.kind == NodeKind::Reference || m.kind == NodeKind::Paren ||
                            (m.kind == NodeKind::Binary && m.op == Op::Range);
            if (!ok) {
                other = k;
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < formula.nodes.size(); ++i) {
        const Node& n = formula.nodes[i];
        if (plainRange(i)) {
            Value v = nodeValue(formula, host, at, i);
            if (v.isReference())
                for (std::size_t k = 0; k < v.reference().size(); ++k)
                    d.areas.push_back(v.reference()[k]);
            i += n.span - 1;
        } else if (n.kind == NodeKind::Reference) {
            Value v = nodeValue(formula, host, at, i);
            if (v.isReference()) {
                const Reference& r = v.reference();
                for (std::size_t k = 0; k < r.size(); ++k)
                    d.areas.push_back(r[k]);
                if (r.unresolved())
                    d.unresolved.push_back(*r.unresolved());
            }
        } else if (n.kind == NodeKind::Structured) {
            Value v = nodeValue(formula, host, at, i);
            if (v.isReference())
                d.areas.push_back(v.reference().front());
        } else if (n.kind == NodeKind::Name) {
            const NameNode& nm = formula.names[n.index];
            Dependencies::NameUse use;
            use.book = at.book;
            use.name = nm.name;
            if (nm.prefix >= 0) {
                const SheetPrefix& p = formula.prefixes[nm.prefix];
                const auto book = p.book.empty() ? std::optional<BookId>(at.book) : host.findBook(p.book);
                if (!book) {
                    UnresolvedReference u;
                    u.book = p.book;
                    u.firstSheet = p.firstSheet;
                    u.name = nm.name;
                    d.unresolved.push_back(std::move(u));
                    continue;
                }
                use.book = *book;
                if (!p.firstSheet.empty())
                    use.sheet = host.findSheet(*book, p.firstSheet);
            } else if (host.findName(at.book, at.sheet, nm.name)) {
                use.sheet = at.sheet;
            } else if (!host.findName(at.book, std::nullopt, nm.name)) {
                if (auto data = tableData(host, at.book, nm.name)) {
                    d.areas.push_back(*data);
                    continue;
                }
            }
            d.names.push_back(std::move(use));
        }
    }
    return d;
}

}  // namespace xl::formula
