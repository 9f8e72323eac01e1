#include "app/mapnodes/klv_printer.h"

#include "app/localisation/test_support.h"
#include "app/mapnodes/map_tree_view.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using kapp::KLVPrinter;

namespace {

// A small map to capture: a tree with a few coloured nodes.
class PrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kapp::testing::ensureApplication(); }
    void SetUp() override
    {
        tree.resize(240, 160);
        auto* root = tree.Add(nullptr, "Root", "Start [B6] = 200  (=B5*2)");
        tree.Add(root, "R2", "Sales.Jan [B5] = 100")->setForeColour(0x008000);
        tree.Add(root, "R3", "Rate [B1] = 25 (Input)")->setBold(true);
        root->setExpanded(true);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    QPrinter* pdfPrinter(const QString& name)
    {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(name));
        return printer.get();
    }

    kapp::MapTreeView tree;
    QTemporaryDir dir;
    std::unique_ptr<QPrinter> printer;
};

// A PDF's text, and its compressed streams inflated (the pages' drawing operators).
struct Pdf {
    QByteArray raw;
    QByteArray content;
};

Pdf readPdf(const QString& path)
{
    Pdf pdf;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return pdf;
    pdf.raw = f.readAll();
    const QByteArray open = "/FlateDecode\n>>\nstream\n";
    for (qsizetype at = 0; (at = pdf.raw.indexOf(open, at)) >= 0;) {
        at += open.size();
        const qsizetype end = pdf.raw.indexOf("endstream", at);
        if (end < 0)
            break;
        // qUncompress reads a zlib stream behind its expected size, big-endian.
        const QByteArray data = pdf.raw.mid(at, end - at).trimmed();
        pdf.content += qUncompress(QByteArray("\x00\x10\x00\x00", 4) + data);
        at = end;
    }
    return pdf;
}

// Where the picture lands: the "a 0 0 d e f cm" matrices nest in the page the printer
// writes; the first places the printable area, the others scale, and the last maps the
// picture's unit square. Gives the drawn width in points and whether anything after the
// printable area's own matrix moves the picture sideways.
struct Placement {
    double width = 1;
    double height = 1;
    bool shifted = false;
};

Placement placement(const QByteArray& content)
{
    const QRegularExpression cm("([-\\d.]+) 0 0 ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) cm");
    Placement p;
    bool first = true;
    for (auto it = cm.globalMatch(QString::fromLatin1(content)); it.hasNext();) {
        const auto m = it.next();
        p.width *= m.captured(1).toDouble();
        p.height *= std::abs(m.captured(2).toDouble());
        if (!first && m.captured(3).toDouble() != 0)
            p.shifted = true;
        first = false;
    }
    return p;
}

TEST_F(PrinterTest, PrintingPutsTheWindowsPictureOnOneFinishedPageAtItsOwnSize)
{
    const QImage shown = KLVPrinter::capture_client(&tree).toImage();
    KLVPrinter::PrintForm(&tree, *pdfPrinter("map.pdf"));
    const Pdf pdf = readPdf(dir.filePath("map.pdf"));
    ASSERT_FALSE(pdf.raw.isEmpty()) << "no document was finished";
    EXPECT_EQ(pdf.raw.count("/Type /Page\n") + pdf.raw.count("/Type /Page "), 1);
    // The page holds one picture of the window's pixels...
    const QRegularExpression image("/Width (\\d+)\\s*/Height (\\d+)");
    auto m = image.match(QString::fromLatin1(pdf.raw));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toInt(), shown.width());
    EXPECT_EQ(m.captured(2).toInt(), shown.height());
    // ...drawn at the window's size on paper (points at 72 a inch), not scaled to the page.
    ASSERT_TRUE(pdf.content.contains(" Do")) << "nothing drawn";
    const Placement placed = placement(pdf.content);
    EXPECT_NEAR(placed.width, shown.width() * 72.0 / tree.logicalDpiX(), 0.5);
    EXPECT_FALSE(placed.shifted);  // from the printable area's left edge
}

TEST_F(PrinterTest, AWindowLargerThanThePrintableAreaIsMadeSmallerToFitItInProportion)
{
    const struct {
        const char* what;
        QSize size;
    } cases[] = {
        {"wider than the page", {1600, 300}},
        {"taller than the page", {240, 1600}},
        {"larger both ways", {2400, 1800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.resize(c.size);
        const QImage shown = KLVPrinter::capture_client(&tree).toImage();
        QPrinter* p = pdfPrinter(QString("%1.pdf").arg(c.size.width()));
        p->setPageSize(QPageSize(QPageSize::A4));
        const QSizeF printable = p->pageLayout().paintRect(QPageLayout::Point).size();
        KLVPrinter::PrintForm(&tree, *p);
        const Placement placed = placement(readPdf(p->outputFileName()).content);
        // Within the printable area, touching it on one side...
        EXPECT_LE(placed.width, printable.width() + 0.5);
        EXPECT_LE(placed.height, printable.height() + 0.5);
        EXPECT_TRUE(std::abs(placed.width - printable.width()) < 0.5 ||
                    std::abs(placed.height - printable.height()) < 0.5)
            << placed.width << " x " << placed.height;
        // ...in the window's proportions.
        EXPECT_NEAR(placed.height / placed.width, double(shown.height()) / shown.width(), 0.01);
        EXPECT_FALSE(placed.shifted);
    }
}

TEST_F(PrinterTest, TheDialogsPrintHappensOnlyWhenItWasAccepted)
{
    for (bool accepted : {false, true}) {
        KLVPrinter printer;
        const QString file = dir.filePath(accepted ? "yes.pdf" : "no.pdf");
        printer.setPrinterDialog([&](QPrinter& p, QWidget*) {
            // What the user chooses in the dialog: here, a file.
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(file);
            return accepted;
        });
        EXPECT_EQ(printer.PrintWithDialog(&tree), accepted);
        EXPECT_EQ(QFile::exists(file), accepted);
    }
}

TEST_F(PrinterTest, CancellingThePrinterDialogPrintsNothing)
{
    kapp::testing::ModalScript script({[](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject"); }});
    KLVPrinter printer;
    EXPECT_FALSE(printer.PrintWithDialog(&tree));
    EXPECT_TRUE(script.finished());
}

TEST_F(PrinterTest, CopyingPutsTheWindowsPictureOnTheClipboard)
{
    QGuiApplication::clipboard()->setText("something else");
    KLVPrinter printer;
    printer.CopytoClipboard(&tree);
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage shown = KLVPrinter::capture_client(&tree).toImage();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), shown.size());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
}

}  // namespace
