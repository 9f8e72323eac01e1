#include "app/context/host_mail.h"
#include "app/errortrap/app_trap.h"
#include "app/errortrap/trk_common.h"
#include "engine/errortrap/err_handler.h"
#include "engine/errortrap/modal_script.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

// The program's spreadsheet host, recording what the report's send step asks of it.
struct RecordingHostApplication : kapp::HostApplication {
    int32_t books = 0;
    std::vector<std::string> calls;
    int32_t WorkbooksCount() override { return books; }
    void AddWorkbook() override
    {
        ++books;
        calls.push_back("AddWorkbook");
    }
    void FollowHyperlink(int32_t index, const std::string& address) override
    {
        calls.push_back("FollowHyperlink " + std::to_string(index) + " " + address);
    }
    void CloseWorkbook(int32_t index, bool save) override
    {
        calls.push_back("CloseWorkbook " + std::to_string(index) + (save ? " save" : " nosave"));
        --books;
    }
    void Help(const std::optional<std::string>&, int32_t) override {}
};

}  // namespace

TEST(HostMail, ReportsAreMailedThroughTheProgramsHost)
{
    trk::test::ensureApplication();
    auto host = std::make_shared<RecordingHostApplication>();
    kapp::globals().XLApp = host;
    trk::useHostForMail(trk::programMailHost());
    trk::appErrHandler().setContactsProvider([] { return trk::ReportContacts{"errors@kelvor.example", "0"}; });

    using trk::test::ModalScript;
    ModalScript script({
        [](QWidget* w) { ModalScript::pressKey(w, Qt::Key_Return); },
        [](QWidget* w) { dynamic_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); },
        [](QWidget* w) { w->close(); },  // the thank-you closed from its title bar: OK
    });
    auto& handle = trk::appTrap().handleError;
    EXPECT_EQ(handle(13, "Type mismatch", "Kelvor", "Application", "About", 7), trk::SendReport);
    EXPECT_EQ(handle(-1, "Type mismatch", "Kelvor", "Application", "About", 7), trk::EndProgram);
    ASSERT_EQ(host->calls.size(), 3u);
    EXPECT_EQ(host->calls[0], "AddWorkbook");
    EXPECT_EQ(host->calls[1].rfind("FollowHyperlink 1 mailto:errors@kelvor.example?Subject=Error&Body=Error%2013%0D%0A"
                                   "Description%3A%20Type%20mismatch%0D%0AProject%3A%20Kelvor%0D%0AModule%3A%20"
                                   "Application%0D%0ALine%3A%207%0D%0AVersion%3A%20",
                                   0),
              0u)
        << host->calls[1];
    EXPECT_EQ(host->calls[2], "CloseWorkbook 1 nosave");
    trk::useHostForMail(nullptr);
    kapp::globals().XLApp.reset();
}
