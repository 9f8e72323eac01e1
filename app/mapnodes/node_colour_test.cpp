// The node colours as the map paints them: each reads on the view's base, light or dark.

#include "app/mapnodes/node_colour.h"

#include "app/localisation/test_support.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/tree_part.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kapp::contrastRatio;

TEST(NodeColours, EachPaintedNodeTextReadsOnALightOrDarkBase)
{
    kapp::testing::ensureApplication();
    namespace c = kapp::nodecolour;
    const struct {
        const char* key;
        uint32_t colour;
    } nodes[] = {
        {"Error", c::Red}, {"Constant", c::DarkGreen}, {"Unresolved", c::Violet},
        {"Heading", c::Grey}, {"Empty", c::EmptyHeading},
    };
    for (const char* base : {"#ffffff", "#3c3c3c", "#1e1e1e", "#808080"}) {
        SCOPED_TRACE(base);
        kapp::MapTreeView tree;
        QPalette palette = tree.palette();
        palette.setColor(QPalette::Base, QColor(base));
        tree.setPalette(palette);
        QFont font = tree.font();
        font.setPointSize(16);
        tree.setFont(font);
        tree.resize(400, 300);
        for (const auto& n : nodes) {
            kapp::MapNode* node = tree.Add(nullptr, n.key, std::string(n.key) + " WWW ###");
            node->setForeColour(n.colour);
            node->setBold(true);
        }
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        // Each row in its own colour: none selected.
        tree.selectionModel()->clear();
        const QImage painted = tree.viewport()->grab().toImage();
        const qreal ratio = painted.devicePixelRatio();
        for (int row = 0; row < tree.nodes().rowCount(); ++row) {
            // The text's strongest pixel: the colour its glyphs are painted in.
            const QRect r = tree.visualRect(tree.nodes().index(row, 0));
            double strongest = 1;
            for (int y = int(r.top() * ratio); y < int((r.bottom() + 1) * ratio); ++y)
                for (int x = int(r.left() * ratio); x < int((r.right() + 1) * ratio) && x < painted.width(); ++x)
                    strongest = std::max(strongest, contrastRatio(painted.pixelColor(x, y), QColor(base)));
            EXPECT_GE(strongest, kapp::kReadableContrast) << nodes[row].key;
        }
    }
}

TEST(NodeColours, AColourThatReadsIsKeptAndOneThatDoesNotKeepsItsHue)
{
    EXPECT_EQ(kapp::readableOn(QColor("#008000"), Qt::white), QColor("#008000"));
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 0.01);
    const QColor dark("#3c3c3c");
    for (const char* wanted : {"#ff0000", "#008000", "#b400ff", "#808080"}) {
        const QColor shown = kapp::readableOn(QColor(wanted), dark);
        EXPECT_GE(contrastRatio(shown, dark), kapp::kReadableContrast) << wanted;
        if (QColor(wanted).hsvSaturation() > 0)
            EXPECT_NEAR(shown.hsvHue(), QColor(wanted).hsvHue(), 8) << wanted;
    }
}

}  // namespace
