// The notice at the start after a run that ended with a fault, as a person sees it: plain
// words, each file's name whole on its line, and a Help button like every other box's.

#include "app/xlclient/recovery_offer.h"

#include "app/context/app_context.h"
#include "app/localisation/localisation.h"
#include "app/localisation/test_support.h"

#include "xlview/window_set.h"

#include <xl/application.h>

#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kapp {
namespace {

using testing::clickButton;
using testing::HelpRecorder;
using testing::ModalScript;

// Where the label's lines start, laid out as the label lays out its text.
std::vector<int> lineStarts(const QLabel& label)
{
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

TEST(FaultNotice, SaysWhatHappenedInPlainWordsWithEachNameWholeAndHelp)
{
    testing::ensureApplication();
    xlview::WindowSet windows(xl::Application::create());
    auto texts = std::make_shared<Localisation>();
    texts->SetLanguage(1033);
    globals().AppTexts = texts;
    auto host = std::make_shared<HelpRecorder>();
    setRunningHost(host);

    const QString original = "/home/p/Budgets 2027/Quarterly plan for the northern region.xlsx";
    const QString copy = "Quarterly plan for the northern region (recovered).xlsx";
    const std::vector<trk::RecoveredBook> books{
        {"/data/Kelvor/recovery/" + copy.toStdString(), original.toStdString()}};
    QString text;
    std::vector<int> starts;
    bool help = false;
    ModalScript script;
    script.then([&](QWidget* box) {
        auto* label = box->findChild<QLabel*>("Text");
        if (label) {
            text = label->text();
            text.replace(QChar(0x00A0), QLatin1Char(' '));
            starts = lineStarts(*label);
        }
        help = box->findChild<QPushButton*>("ButtonHelp") != nullptr;
        clickButton(box, "ButtonHelp");
        clickButton(box, "ButtonNo");
        if (box->isVisible())
            box->close();
    });
    EXPECT_EQ(tellLastEnding(windows, trk::FaultEnding{"65535", "Exception: Memory Access Fault"}, books), 0);
    EXPECT_TRUE(script.finished());

    EXPECT_TRUE(text.startsWith("Kelvor closed unexpectedly the last time it ran, after a fault in the program "
                                "(a memory access fault).")) << text.toStdString();
    EXPECT_FALSE(text.contains("65535") || text.contains("Exception")) << text.toStdString();
    for (const QString& name : {original, copy, QString::fromStdString(trk::recoveryFolder())}) {
        const int at = text.indexOf(name);
        ASSERT_GE(at, 0) << name.toStdString();
        for (int start : starts)
            EXPECT_FALSE(start > at && start < at + name.size()) << name.toStdString() << " broken at " << start - at;
    }
    EXPECT_TRUE(help);
    EXPECT_EQ(host->contexts, std::vector<int32_t>{57});

    setRunningHost(nullptr);
    globals().AppTexts.reset();
}

}  // namespace
}  // namespace kapp
