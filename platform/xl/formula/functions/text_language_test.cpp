#include "formula/functions/test_workbook.h"

#include <gtest/gtest.h>

using namespace xl::functions::testing;
using E = xl::formula::ErrorValue;

TEST(TextLanguage, FullAndHalfWidth)
{
    TestWorkbook book;
    book.set("A1", "ｶﾞｷﾞﾊﾟｳﾞ");
    book.set("A2", 12.5);
    EXPECT_FORMULAS(book,
        {"DBCS(\"KELVOR\")", "ＫＥＬＶＯＲ"},
        {"JIS(\"KELVOR\")", "ＫＥＬＶＯＲ"},  // the same function by another name
        {"ASC(\"ＫＥＬＶＯＲ\")", "KELVOR"},
        {"DBCS(\"a b~\")", "ａ　ｂ～"},
        {"ASC(\"ａ　ｂ～\")", "a b~"},
        // a half-width letter and its voiced mark are one full-width letter
        {"DBCS(A1)", "ガギパヴ"},
        {"ASC(\"ガギパヴ\")", "ｶﾞｷﾞﾊﾟｳﾞ"},
        {"DBCS(\"ｱﾞﾝ｡\")", "ア゛ン。"},  // a mark no letter takes stays a mark
        {"ASC(\"アイウ、ー\")", "ｱｲｳ､ｰ"},
        {"ASC(\"￥１，０００\")", "\\1,000"},  // the yen sign's half is the backslash
        {"DBCS(\"\\\"\"'`\")", "￥”’‘"},
        {"ASC(\"＼”’‘＂＇\")", "\\\"'`\"'"},
        {"DBCS(\"¥¢\")", "¥¢"},  // no double-byte forms of their own
        {"ASC(\"ひらがな漢字ヶ\")", "ひらがな漢字ヶ"},  // no half-width forms
        {"DBCS(\"漢字é\")", "漢字é"},
        {"DBCS(A2)", "１２．５"},
        {"DBCS(TRUE)", "ＴＲＵＥ"},
        {"ASC(#N/A)", E::NA},
    );
}

TEST(TextLanguage, BahtText)
{
    TestWorkbook book;
    book.set("A1", 1234.0);
    EXPECT_FORMULAS(book,
        {"BAHTTEXT(A1)", "หนึ่งพันสองร้อยสามสิบสี่บาทถ้วน"},
        {"BAHTTEXT(0)", "ศูนย์บาทถ้วน"},
        {"BAHTTEXT(10)", "สิบบาทถ้วน"},
        {"BAHTTEXT(11)", "สิบเอ็ดบาทถ้วน"},
        {"BAHTTEXT(20)", "ยี่สิบบาทถ้วน"},
        {"BAHTTEXT(101)", "หนึ่งร้อยเอ็ดบาทถ้วน"},
        {"BAHTTEXT(21.25)", "ยี่สิบเอ็ดบาทยี่สิบห้าสตางค์"},
        {"BAHTTEXT(0.5)", "ห้าสิบสตางค์"},
        {"BAHTTEXT(0.01)", "หนึ่งสตางค์"},
        {"BAHTTEXT(0.004)", "ศูนย์บาทถ้วน"},
        {"BAHTTEXT(-5)", "ลบห้าบาทถ้วน"},
        {"BAHTTEXT(1000000)", "หนึ่งล้านบาทถ้วน"},
        {"BAHTTEXT(12345678.9)", "สิบสองล้านสามแสนสี่หมื่นห้าพันหกร้อยเจ็ดสิบแปดบาทเก้าสิบสตางค์"},
        {"BAHTTEXT(2000000000001)", "สองล้านล้านเอ็ดบาทถ้วน"},
        {"BAHTTEXT(\"12\")", "สิบสองบาทถ้วน"},
        {"BAHTTEXT(\"x\")", E::Value},
        {"BAHTTEXT(1E+300)", E::Num},
    );
}

// A host that keeps a reading with the text of A1.
class PhoneticBook : public TestWorkbook {
public:
    std::optional<std::string> phoneticText(const CellAddress& cell) override
    {
        if (cell.row == 0 && cell.column == 0)
            return std::string("かんじ");
        return std::nullopt;
    }
};

TEST(TextLanguage, PhoneticReadings)
{
    PhoneticBook book;
    book.set("A1", "漢字");
    book.set("A2", "仮名");
    book.set("A3", 5.0);
    book.set("A4", E::Div0);
    EXPECT_FORMULAS(book,
        {"PHONETIC(A1)", "かんじ"},
        {"PHONETIC(A2)", "仮名"},     // no reading kept: the text itself
        {"PHONETIC(A1:A3)", "かんじ"},  // a range: its top-left cell
        {"PHONETIC(A3)", ""},          // no text
        {"PHONETIC(B1)", ""},
        {"PHONETIC(A4)", E::Div0},
        {"PHONETIC(\"かな\")", "かな"},
        {"PHONETIC((A1,A2))", E::NA},
    );
}
