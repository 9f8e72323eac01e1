#include "engine/errortrap/mail_link.h"
#include "engine/errortrap/report.h"

#include <automation/error.h>

#include <gtest/gtest.h>

TEST(Report, SixLinesWithoutTheProcedure)
{
    EXPECT_EQ(trk::buildReport(trk::ReportVariant::Program, automation::hresult(0x80040004), "Bad value", "Kelvor",
                               "Settings", 120, "1.1.1"),
              "Error -2147221500\r\nDescription: Bad value\r\nProject: Kelvor\r\nModule: Settings\r\n"
              "Line: 120\r\nVersion: 1.1.1\r\n");
    // The engine's labels after the first begin with a blank.
    EXPECT_EQ(trk::buildReport(trk::ReportVariant::Engine, 9, "Subscript out of range", "Kelvor", "DrillDown", 7,
                               "1.1.1"),
              "Error 9\r\n Description: Subscript out of range\r\n Project: Kelvor\r\n Module: DrillDown\r\n"
              " Line: 7\r\n Version: 1.1.1\r\n");
}

TEST(Report, MailLinkEncodesEveryDelimiterOfTheBody)
{
    EXPECT_EQ(trk::composeMailLink("kelvor-errors@tamberlow.example", "Error",
                                   "Error 5\r\nDescription: a&b?c#d%e=f+g \xC3\xA9\r\n"),
              "mailto:kelvor-errors@tamberlow.example?Subject=Error"
              "&Body=Error%205%0D%0ADescription%3A%20a%26b%3Fc%23d%25e%3Df%2Bg%20%C3%A9%0D%0A");
    // An address keeps "@" but cannot open a header part of its own.
    EXPECT_EQ(trk::composeMailLink("a?b#c@x.example", "S", ""), "mailto:a%3Fb%23c@x.example?Subject=S&Body=");
}
