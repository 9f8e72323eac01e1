#pragma once
// The tokenizer: formula text to a list of tokens, with the user's blanks as tokens
// of their own so that the parser can keep them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xl::formula {

enum class RefStyle : uint8_t { A1, R1C1 };

enum class TokenKind : uint8_t {
    Number,      // 1, 1.5, 1E+3, .5
    Text,        // "a""b" (text holds a"b)
    Boolean,     // TRUE / FALSE (not followed by "(")
    Error,       // #DIV/0!
    Reference,   // A1, $A$1:$B2, A:A, 1:1, R1C1, R[1]C[-1]:R2C, with any sheet/book prefix
    Name,        // a defined name, possibly prefixed (Sheet1!Name, Book.xlsx!Name)
    Function,    // a name directly followed by "(" (the "(" is part of the token)
    Link,        // App|Doc!Item
    Operator,    // + - * / ^ & = <> < <= > >= % : and the intersection (a blank between operands)
    Comma,       // , (argument separator, union, or array column separator)
    Semicolon,   // ; (array row separator)
    OpenParen,
    CloseParen,
    OpenBrace,
    CloseBrace,
    Space,       // blanks (spaces, line breaks) that are not an intersection
    Invalid,     // text that fits no kind
    Structured,  // a table reference: Table1[Column], Table1[[#This Row],[A]:[B]], [Column] inside the table
};

struct Token {
    TokenKind kind;
    std::string text;  // as written (for Text: the content with quotes undone)
    uint32_t offset;   // position in the formula text
};

// Tokenizes a formula (a leading "=" is skipped). Never throws: text that fits no
// token becomes an Invalid token.
std::vector<Token> tokenize(std::string_view formula, RefStyle style = RefStyle::A1);

}  // namespace xl::formula
