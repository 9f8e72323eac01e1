#include "engine/errortrap/xl_mail_host.h"

#include <gtest/gtest.h>
#include <shell/desktop.h>

#include <string>
#include <vector>

TEST(XlMailHost, SendsThroughTheFirstWorkbookAndClosesOnlyTheOneItAdded)
{
    std::vector<std::string> opened;
    shell::ScopedDesktopHandler desktop([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    auto app = xl::Application::create();
    trk::XlMailHost host(app);
    EXPECT_EQ(host.openWorkbookCount(), 0);
    host.addWorkbook();
    EXPECT_EQ(host.openWorkbookCount(), 1);
    host.followHyperlink("mailto:errors@kelvor.example?Subject=Error&Body=Error%205%0D%0A");
    host.closeAddedWorkbook();
    EXPECT_EQ(host.openWorkbookCount(), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:errors@kelvor.example?Subject=Error&Body=Error%205%0D%0A"});

    app->Workbooks()->Add();
    host.closeAddedWorkbook();  // added nothing: closes nothing
    EXPECT_EQ(host.openWorkbookCount(), 1);
}
