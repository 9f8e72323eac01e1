#include "shell/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Desktop, HandOffsReachTheHandlerOnlyWithCheckedTargets)
{
    std::vector<std::string> opened;
    shell::ScopedDesktopHandler recorder([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });

    EXPECT_TRUE(shell::openUrl("https://example.com/a?b=1&c=2"));
    EXPECT_FALSE(shell::openUrl("--help"));          // would be an option of the opener
    EXPECT_FALSE(shell::openUrl("/etc/passwd"));
    EXPECT_TRUE(shell::openMailLink("MAILTO:a@example.com?Subject=Error"));
    EXPECT_FALSE(shell::openMailLink("https://example.com"));
    EXPECT_TRUE(shell::openHelpFile("/opt/kelvor/kelvor.html"));
    EXPECT_TRUE(shell::openHelpFile("-rf"));          // relative: made absolute
    EXPECT_FALSE(shell::openHelpFile(""));
    EXPECT_TRUE(shell::openHelpFile("/opt/kelvor/my help#1.html", "context-12"));
    EXPECT_FALSE(shell::openHelpFile("", "context-12"));

    ASSERT_EQ(opened.size(), 5u);
    // The anchor goes in a file URL, so the path's own "#" and blanks are escaped.
    EXPECT_EQ(opened[4], "file:///opt/kelvor/my%20help%231.html#context-12");
    EXPECT_EQ(opened[0], "https://example.com/a?b=1&c=2");
    EXPECT_EQ(opened[1], "MAILTO:a@example.com?Subject=Error");
    EXPECT_EQ(opened[2], "/opt/kelvor/kelvor.html");
    EXPECT_EQ(opened[3].front(), '/');
    EXPECT_EQ(opened[3].substr(opened[3].size() - 4), "/-rf");
}

TEST(Desktop, StartsProgramsWithAnArgumentVector)
{
    // The argument is passed as one word: shell syntax in it means nothing.
    EXPECT_TRUE(shell::startDetached("true", {"true", "; exit 1 | $(false)"}));
    EXPECT_FALSE(shell::startDetached("kelvor-no-such-program", {"kelvor-no-such-program"}));
}
