#include "app/localisation/about_form.h"

#include "app/context/app_context.h"
#include "app/localisation/deployment.h"
#include "app/localisation/localisation.h"
#include "app/localisation/test_support.h"

#include <automation/error.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using kapp::AboutForm;
using kapp::testing::clickButton;
using kapp::testing::ModalScript;

namespace {

struct HostDouble : kapp::HostApplication {
    int32_t workbooks = 0;
    bool failFollow = false;
    std::vector<std::string> calls;
    std::vector<int32_t> helpContexts;
    int32_t WorkbooksCount() override { return workbooks; }
    void AddWorkbook() override
    {
        ++workbooks;
        calls.push_back("Add");
    }
    void FollowHyperlink(int32_t index, const std::string& address) override
    {
        if (failFollow)
            throw automation::AutomationError(automation::err::ApplicationDefined, "no mail program");
        calls.push_back("Follow " + std::to_string(index) + " " + address);
    }
    void CloseWorkbook(int32_t index, bool save) override
    {
        --workbooks;
        calls.push_back("Close " + std::to_string(index) + (save ? " save" : " nosave"));
    }
    void Help(const std::optional<std::string>&, int32_t context) override { helpContexts.push_back(context); }
};

class AboutFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kapp::testing::ensureApplication();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        auto& g = kapp::globals();
        g.AppTexts = std::make_shared<kapp::Localisation>();
        g.AppTexts->SetLanguage(1033);
        host = std::make_shared<HostDouble>();
        g.XLApp = host;
        kapp::setRunningHost(host);
    }
    void TearDown() override
    {
        AboutForm::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kapp::globals().XLApp.reset();
        kapp::globals().AppTexts.reset();
        kapp::setRunningHost(nullptr);
    }
    std::shared_ptr<HostDouble> host;
    QTemporaryDir config_;
};

const std::string Link = "mailto:kelvor@tamberlow.example?subject=About%20Kelvor";

TEST_F(AboutFormTest, ShowsItsTextsAndComesForwardWithoutLoadingAgain)
{
    AboutForm::showModeless();
    AboutForm* f = AboutForm::loadedInstance();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "About Kelvor");
    EXPECT_EQ(f->AboutName->text(), "Kelvor");
    EXPECT_EQ(f->lblVersion->text(), QString("Version %1.%2.%3")
                                         .arg(kapp::deployment::versionMajor())
                                         .arg(kapp::deployment::versionMinor())
                                         .arg(kapp::deployment::versionRevision()));
    EXPECT_EQ(f->lblSupplier->text(), kapp::deployment::SupplierLine);
    EXPECT_EQ(f->lblDescription->text(), kapp::deployment::Description);
    EXPECT_EQ(f->lblDisclaimer->text(), QString::fromUtf8(kapp::deployment::LegalNotice));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);

    f->lblVersion->setText("marker");
    AboutForm::showModeless();
    EXPECT_EQ(AboutForm::loadedInstance(), f);
    EXPECT_EQ(f->lblVersion->text(), "marker");

    f->ButtonHelp->click();
    EXPECT_EQ(host->helpContexts, std::vector<int32_t>{2});
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_EQ(AboutForm::loadedInstance(), nullptr);
}

TEST_F(AboutFormTest, OpensCentredInThePalettesColoursAndEnterIsOk)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    AboutForm::showModeless();
    AboutForm* f = AboutForm::loadedInstance();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    for (QLabel* l : {f->AboutName, f->lblVersion, f->lblDescription, f->lblSupplier, f->lblDisclaimer})
        EXPECT_EQ(l->palette().color(l->foregroundRole()), QColor(0xee, 0xee, 0xee)) << l->objectName().toStdString();
    const QRect screen = f->screen()->availableGeometry();
    // Centred within a few pixels (the window's frame, where the platform draws one).
    EXPECT_LE((f->frameGeometry().center() - screen.center()).manhattanLength(), 8);
    EXPECT_TRUE(f->ButtonOK->isDefault());
    // One button closes it, and the window offers no maximise or minimise button.
    QStringList shown;
    for (QPushButton* b : f->findChildren<QPushButton*>())
        if (b->isVisible())
            shown << b->text();
    EXPECT_EQ(shown, (QStringList{"&Close", "&E-mail us", "&Help"}));
    EXPECT_FALSE(f->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(f->windowFlags() & Qt::CustomizeWindowHint);
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_EQ(AboutForm::loadedInstance(), nullptr);
    QApplication::setPalette(saved);
}

TEST_F(AboutFormTest, EmailLinkGoesThroughAnOpenWorkbookOrATemporaryOne)
{
    EXPECT_EQ(AboutForm::contactLink(), Link);

    host->workbooks = 2;
    AboutForm::instance()->ButtonContact->click();
    EXPECT_EQ(host->calls, std::vector<std::string>{"Follow 1 " + Link});

    host->calls.clear();
    host->workbooks = 0;
    AboutForm::instance()->ButtonContact->click();
    EXPECT_EQ(host->calls, (std::vector<std::string>{"Add", "Follow 1 " + Link, "Close 1 nosave"}));
    EXPECT_EQ(host->workbooks, 0);
}

TEST_F(AboutFormTest, TheContactAddressIsASetting)
{
    {
        QSettings ini(QSettings::IniFormat, QSettings::UserScope, "Kelvor", "Kelvor");
        ini.setValue("Contact/Address", "models+help@tamberlow.example");
    }
    EXPECT_EQ(AboutForm::contactLink(), "mailto:models+help@tamberlow.example?subject=About%20Kelvor");
    EXPECT_EQ(kapp::Localisation().TextLocal(45),
              "Kelvor could not create an e-mail. You can contact Tamberlow directly at "
              "models+help@tamberlow.example.");
}

TEST_F(AboutFormTest, AFailedEmailShowsTheContactAddress)
{
    host->failFollow = true;
    QString text;
    ModalScript script;
    script.then([&](QWidget* w) {
        text = w->findChild<QLabel*>("Text")->text();
        clickButton(w, "ButtonHelp");
        clickButton(w, "ButtonOK");
    });
    AboutForm::instance()->ButtonContact->click();
    EXPECT_EQ(text, "Kelvor could not create an e-mail. You can contact Tamberlow directly at "
                    "kelvor@tamberlow.example.");
    EXPECT_EQ(host->helpContexts, std::vector<int32_t>{56});
    // The temporary workbook added before the failure stays open.
    EXPECT_EQ(host->calls, std::vector<std::string>{"Add"});
}

}  // namespace
