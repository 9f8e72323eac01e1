#include "qtforms/twips_layout.h"

#include "qtforms/layout_check.h"
#include "qtforms/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

int px(int twips) { return trk::twipsToPixels(twips); }

// A small form of the kinds of controls the dialogs use, designed for the default font.
struct SmallForm {
    QDialog dialog;
    QLabel* text = new QLabel("Turning the limit off may take a very long time on a large model.");
    QLabel* caption = new QLabel("Maximum number of items to examine");
    QLineEdit* number = new QLineEdit;
    QGroupBox* frame = new QGroupBox("Links");
    QCheckBox* first = new QCheckBox("Ask for passwords if necessary");
    QCheckBox* second = new QCheckBox("Close linked books when finished");
    QPushButton* ok = new QPushButton("OK");
    QPushButton* help = new QPushButton("A caption longer than its button");

    SmallForm()
    {
        text->setWordWrap(true);
        number->setMaxLength(6);
        trk::TwipsLayout form(&dialog);
        form.add(text, 240, 240, 3000, 600);
        form.add(caption, 240, 960);
        form.add(number, 2880, 900, 495, 300);
        auto& links = form.nest(frame, 240, 1440, 4200, 1080);
        links.add(first, 240, 240);
        links.add(second, 240, 600);
        form.add(ok, 240, 2760, 1335, 375);
        form.add(help, 3120, 2760, 1335, 375, Qt::AlignRight);
        form.apply(4680, 3360);
    }
};

}  // namespace

TEST(TwipsLayout, ControlsKeepTheirDesignAndTheirTextsFitAtAnyFont)
{
    trk::test::ensureApplication();
    trk::test::atFontSizes({0, 11, 14, 20}, [](int points) {
        SmallForm f;
        f.dialog.show();
        QCoreApplication::processEvents();
        for (const std::string& fault : trk::test::layoutFaults(f.dialog))
            ADD_FAILURE() << points << " pt: " << fault;
        // Never smaller than designed; rows in their designed order, left to right.
        EXPECT_GE(f.dialog.width(), px(4680));
        EXPECT_GE(f.dialog.height(), px(3360));
        EXPECT_GE(f.ok->width(), px(1335));
        EXPECT_GE(f.ok->height(), px(375));
        EXPECT_GE(f.text->width(), px(3000));
        EXPECT_LT(f.caption->geometry().right(), f.number->x());
        EXPECT_LT(f.text->geometry().bottom(), f.caption->y());
        EXPECT_LT(f.number->geometry().bottom(), f.frame->y());
        EXPECT_LT(f.first->geometry().bottom(), f.second->y());
        EXPECT_EQ(f.ok->y(), f.help->y());
        // Its six digits show whole; the right-hand button keeps to the right edge.
        EXPECT_GE(f.number->width(), f.number->fontMetrics().horizontalAdvance("999999"));
        EXPECT_NEAR(f.dialog.width() - f.help->geometry().right() - 1, px(4680 - 4455), 1);
        if (!points) {
            // At the font it was designed for, the form stands where its design puts it.
            EXPECT_NEAR(f.ok->x(), px(240), 1);
            EXPECT_NEAR(f.text->y(), px(240), 1);
        }
    });
}

TEST(TwipsLayout, RowsFramesAndBoxesFollowTheDesignAtLargerFonts)
{
    trk::test::ensureApplication();
    trk::test::atFontSizes({0, 14, 20}, [](int points) {
        SCOPED_TRACE(points);
        QDialog dialog;
        auto* first = new QGroupBox("Depth");
        auto* wide = new QCheckBox("A caption that grows a great deal with the font of the dialog");
        auto* second = new QGroupBox("Links");
        auto* heading = new QLabel("Refresh:");
        auto* upper = new QWidget;   // a frame of choices beside the heading
        auto* lower = new QWidget;   // the next frame, whose top grazes the upper one's last line
        auto* digits = new QLineEdit;
        digits->setMaxLength(2);
        auto* text = new QPlainTextEdit;
        text->setPlainText("One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight");
        text->setReadOnly(true);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* name = new QLineEdit;  // designed to end a little short of the frames

        trk::TwipsLayout form(&dialog);
        form.nest(first, 240, 0, 4575, 700).add(wide, 240, 240);
        form.nest(second, 240, 840, 4575, 700).add(digits, 240, 240, 375, 300);
        form.add(heading, 120, 1800);
        form.nest(upper, 2040, 1680, 1935, 735).add(new QCheckBox("Automatically"), 120, 0);
        form.nest(lower, 2040, 2400, 1815, 735).add(new QCheckBox("All expanded"), 120, 120);
        form.add(text, 240, 3240, 4575, 900);
        form.add(name, 240, 4200, 4455, 300);
        form.apply(5415, 4800);
        dialog.show();
        QCoreApplication::processEvents();

        for (const std::string& fault : trk::test::layoutFaults(dialog))
            ADD_FAILURE() << fault;
        // Frames the design gives one width keep one width when one of them grows.
        EXPECT_EQ(first->width(), second->width());
        EXPECT_EQ(first->x(), second->x());
        EXPECT_EQ(name->geometry().right(), first->geometry().right());
        // A frame that only grazes the row above starts a row of its own.
        EXPECT_GT(lower->y(), upper->geometry().bottom());
        EXPECT_EQ(upper->x(), lower->x());
        // A box for two digits stays a box for two digits.
        EXPECT_LT(digits->width(), digits->fontMetrics().horizontalAdvance("0000000"));
        // A read-only text box shows its whole text.
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
    });
}
