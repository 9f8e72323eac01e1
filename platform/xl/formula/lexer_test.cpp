#include "formula/lexer.h"

#include <gtest/gtest.h>

namespace xl::formula {
namespace {

std::string kindName(TokenKind k)
{
    switch (k) {
    case TokenKind::Number: return "num";
    case TokenKind::Text: return "text";
    case TokenKind::Boolean: return "bool";
    case TokenKind::Error: return "err";
    case TokenKind::Reference: return "ref";
    case TokenKind::Name: return "name";
    case TokenKind::Function: return "fn";
    case TokenKind::Link: return "link";
    case TokenKind::Operator: return "op";
    case TokenKind::Comma: return "comma";
    case TokenKind::Semicolon: return "semi";
    case TokenKind::OpenParen: return "(";
    case TokenKind::CloseParen: return ")";
    case TokenKind::OpenBrace: return "{";
    case TokenKind::CloseBrace: return "}";
    case TokenKind::Space: return "sp";
    case TokenKind::Invalid: return "bad";
    case TokenKind::Structured: return "table";
    }
    return "?";
}

std::string shape(std::string_view formula, RefStyle style = RefStyle::A1)
{
    std::string out;
    for (const auto& t : tokenize(formula, style)) {
        if (!out.empty())
            out += ' ';
        out += kindName(t.kind) + "[" + t.text + "]";
    }
    return out;
}

struct Case {
    const char* formula;
    const char* tokens;
    RefStyle style = RefStyle::A1;
};

TEST(Lexer, TokenShapes)
{
    const Case cases[] = {
        {"=1+2.5e3*.5", "num[1] op[+] num[2.5e3] op[*] num[.5]"},
        {"=1E-2%", "num[1E-2] op[%]"},
        {"=\"a\"\"b\"&\"\"", "text[a\"b] op[&] text[]"},
        {"=TRUE<>false", "bool[TRUE] op[<>] bool[false]"},
        {"=#N/A+#div/0!", "err[#N/A] op[+] err[#div/0!]"},
        {"={1,2;3,-4}", "{[{] num[1] comma[,] num[2] semi[;] num[3] comma[,] op[-] num[4] }[}]"},
        {"=$A$1:B2", "ref[$A$1:B2]"},
        {"=A:A+1:1+$C:$D", "ref[A:A] op[+] ref[1:1] op[+] ref[$C:$D]"},
        {"=Sheet1:Sheet3!A1", "ref[Sheet1:Sheet3!A1]"},
        {"='My ''Data'''!B2", "ref['My ''Data'''!B2]"},
        {"=[Book.xlsx]Sheet1!A1", "ref[[Book.xlsx]Sheet1!A1]"},
        {"='/folder/[Book 2.xlsx]Sheet1'!A1", "ref['/folder/[Book 2.xlsx]Sheet1'!A1]"},
        {"=Book.xlsx!Rate*'/f/Book.xlsx'!Rate", "name[Book.xlsx!Rate] op[*] name['/f/Book.xlsx'!Rate]"},
        {"=[1]Sheet1!A1+[1]!Name", "ref[[1]Sheet1!A1] op[+] name[[1]!Name]"},
        {"=DDE|'Doc 1'!R1C1", "link[DDE|'Doc 1'!R1C1]"},
        {"=Excel|Book!Item+1", "link[Excel|Book!Item] op[+] num[1]"},
        {"=SUM(A1:B2 B1:C3)", "fn[SUM(] ref[A1:B2] op[ ] ref[B1:C3] )[)]"},
        {"=SUM( A1 , B1 )", "fn[SUM(] sp[ ] ref[A1] sp[ ] comma[,] sp[ ] ref[B1] sp[ ] )[)]"},
        {"=A1:INDEX(B:B,2)", "ref[A1] op[:] fn[INDEX(] ref[B:B] comma[,] num[2] )[)]"},
        {"=Sheet1!#REF!+MyName", "ref[Sheet1!#REF!] op[+] name[MyName]"},
        {"=a1<=b2", "ref[a1] op[<=] ref[b2]"},
        {"=XFD1048576+XFE1", "ref[XFD1048576] op[+] name[XFE1]"},
        {"=2019!A1", "ref[2019!A1]"},
        {"=LOG10(100)+R2C3(1)", "fn[LOG10(] num[100] )[)] op[+] fn[R2C3(] num[1] )[)]"},
        {"=_xlfn.CONCAT(1)", "fn[_xlfn.CONCAT(] num[1] )[)]"},
        {"=R1C1+R[-1]C[2]:RC", "ref[R1C1] op[+] ref[R[-1]C[2]:RC]", RefStyle::R1C1},
        {"=C3:C4+R2+Sheet2!R[1]C", "ref[C3:C4] op[+] ref[R2] op[+] ref[Sheet2!R[1]C]", RefStyle::R1C1},
        {"=Sales[Amount]*[@Qty]", "table[Sales[Amount]] op[*] table[[@Qty]]"},
        {"=SUM(T[[#This Row],[A]:[B]])", "fn[SUM(] table[T[[#This Row],[A]:[B]]] )[)]"},
        {"=SUBTOTAL(109,[Col'#])+[Book.xlsx]S!A1", "fn[SUBTOTAL(] num[109] comma[,] table[[Col'#]] )[)] op[+] ref[[Book.xlsx]S!A1]"},
        {"=T[#All] T[A]", "table[T[#All]] op[ ] table[T[A]]"},
        {"=Rate[A]+RC[1]", "table[Rate[A]] op[+] ref[RC[1]]", RefStyle::R1C1},
        {"=\"open", "bad[open]"},
        {"=1@2", "num[1] bad[@] num[2]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape(c.formula, c.style), c.tokens) << c.formula;
    }
}

}  // namespace
}  // namespace xl::formula
