// The windows with a settings file that is damaged or cannot be written: the program
// starts with the factory options and offers every command; a file that cannot be
// written costs one plain warning that the options will not be kept.

#include "app/xlclient/client_test_support.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <fstream>

namespace kapp {
namespace {

using namespace kapp::testing;

enum class SettingsFile { Damaged, Folder };

class SettingsFileClient : public ClientTest, public ::testing::WithParamInterface<SettingsFile> {
protected:
    void beforeStart() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
        const std::filesystem::path file = dir_.path().toStdString() + "/Kelvor/Kelvor.ini";
        std::filesystem::create_directories(file.parent_path());
        if (GetParam() == SettingsFile::Folder) {
            std::filesystem::create_directory(file);
            setRunningHost(help);
            // The warning's Help, then OK.
            boxes->then("ButtonOK", {}, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    clickButton(box, "ButtonHelp");
            });
        } else {
            std::ofstream garbage(file, std::ios::binary);
            garbage << "\x01\xff[[[Interface\n=\x00\x02 Open_Linked_Books=zz\nMax_Items=-7\n\xfe\xfd\n";
        }
        store.reset();  // the user's settings file
    }

    void afterEnd() override { setRunningHost(nullptr); }

    // The help opened on the desktop, by its topic.
    std::shared_ptr<HelpRecorder> help = std::make_shared<HelpRecorder>();

private:
    QTemporaryDir dir_;
};

TEST_P(SettingsFileClient, EveryCommandIsOfferedInTheWindows)
{
    auto* w = windows->open(kExample);
    ASSERT_TRUE(w);
    auto* programMenu = w->findChild<QMenu*>("programMenu");
    ASSERT_TRUE(programMenu);
    EXPECT_TRUE(programMenu->menuAction()->isVisible());
    EXPECT_EQ(programMenu->actions().size(), 8);
    EXPECT_EQ(w->grid().contextActions().size(), 4);
    EXPECT_EQ(settings->MaxItems(), 500);
    if (GetParam() == SettingsFile::Folder) {
        ASSERT_TRUE(waitFor([&] { return !boxes->shown.empty(); }));
        ASSERT_EQ(boxes->shown.size(), 1u) << boxes->shown[0];
        EXPECT_NE(boxes->shown[0].find("cannot be written"), std::string::npos) << boxes->shown[0];
        EXPECT_NE(boxes->shown[0].find("will not be kept"), std::string::npos) << boxes->shown[0];
        // Its Help opens the topic on the settings file, not the help's first page.
        EXPECT_EQ(help->contexts, std::vector<int32_t>{58});
    } else {
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes->shown.empty());
    }
    for (const auto& text : boxes->shown)
        EXPECT_EQ(text.find("unexpected error"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileClient, ::testing::Values(SettingsFile::Damaged, SettingsFile::Folder),
                         [](const auto& info) { return info.param == SettingsFile::Damaged ? "Damaged" : "Folder"; });

}  // namespace
}  // namespace kapp
