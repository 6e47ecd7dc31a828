// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "output/output_file.h"
#include "plot/histogram_figure.h"

namespace korax {
namespace {

// Three test points: bin 6 at 66.7 %, bin 7 at 33.3 %.
HistogramFigureData two_bar_figure() {
    return histogram_figure_data(
        {.STIr = {0.62, 0.62, 0.66}, .Z = {70.3, 70.3, 70.3}, .A = {68.0, 68.0, 68.0}}, "All STIr");
}

bool near(QRgb pixel, int r, int g, int b, int tolerance = 3) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// Bounding box of the pixels near (r, g, b) inside `area`.
QRect find_colour(const QImage& image, const QRect& area, int r, int g, int b, int tolerance = 3) {
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixel(x, y), r, g, b, tolerance)) found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// 80 % of the colour over white.
constexpr int over_white(int c) { return (c * 204 + 255 * 51 + 127) / 255; }

TEST(HistogramFigure, RendersBarsWithoutGapsAndTextsAboveThem) {
    const QImage image = render_histogram_figure(two_bar_figure()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(600, 1000));

    const QRect stir_plot(0, 0, 600, 333), z_plot(0, 333, 600, 333), a_plot(0, 666, 600, 334);
    const int green = over_white(0x64), blue_r = over_white(0x1f), blue_g = over_white(0x77),
              blue_b = over_white(0xb4);
    ASSERT_EQ(over_white(0), 51);
    ASSERT_EQ(green, 131);
    const QRect faces = find_colour(image, stir_plot, 51, green, 51);
    ASSERT_FALSE(faces.isEmpty());
    EXPECT_TRUE(near(image.pixel(faces.center()), 51, 131, 51)) << std::hex << image.pixel(faces.center());

    // Along a row just above the x axis the two faces meet at their edge: no white between.
    const int row = faces.bottom() - 2;
    for (int x = faces.left(); x <= faces.right(); ++x) {
        SCOPED_TRACE(x);
        EXPECT_FALSE(near(image.pixel(x, row), 255, 255, 255));
    }
    // The taller bar (bin 6) is on the left; just above its top edge the text box
    // has not begun yet, and the tops of the two bars differ by about 2:1.
    int top6 = faces.top();
    int x6 = faces.left() + 3;
    int top7 = faces.bottom();
    while (near(image.pixel(faces.right() - 3, top7 - 1), 51, green, 51)) --top7;
    EXPECT_TRUE(near(image.pixel(x6, top6 - 3), 255, 255, 255));
    const double h6 = faces.bottom() - top6 + 1, h7 = faces.bottom() - top7 + 1;
    EXPECT_NEAR(h6 / h7, 2.0, 0.05);
    // Some black text ink sits above each bar, within 35 px.
    for (const auto& [x0, top] : {std::pair{faces.left(), top6}, std::pair{faces.right() - 30, top7}}) {
        const QRect ink = find_colour(image, QRect(x0, top - 35, 30, 33), 0, 0, 0, 60);
        EXPECT_FALSE(ink.isEmpty());
    }

    // One blue bar of 100 % in each level plot; no STIr colours there.
    EXPECT_FALSE(find_colour(image, z_plot, blue_r, blue_g, blue_b).isEmpty());
    EXPECT_FALSE(find_colour(image, a_plot, blue_r, blue_g, blue_b).isEmpty());
    EXPECT_TRUE(find_colour(image, z_plot, 51, green, 51).isEmpty());
}

TEST(HistogramFigure, SavesPngAndPdfOfTheFigureSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const QString png = dir.filePath("hist.png");
    save_histogram_figure(two_bar_figure(), png.toStdString(), FigureFormat::Png);
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(600, 1000));
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 100.0, 0.1);

    const QString pdf = dir.filePath("hist.pdf");
    save_histogram_figure(two_bar_figure(), pdf.toStdString(), FigureFormat::Pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.startsWith("%PDF"));
    const QRegularExpression media_box(R"(/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*\])");
    int pages = 0;
    for (auto it = media_box.globalMatch(text); it.hasNext(); ++pages) {
        const auto m = it.next();
        EXPECT_DOUBLE_EQ(m.captured(3).toDouble() - m.captured(1).toDouble(), 432.0);  // 6 in
        EXPECT_DOUBLE_EQ(m.captured(4).toDouble() - m.captured(2).toDouble(), 720.0);  // 10 in
    }
    EXPECT_EQ(pages, 1);

    for (const FigureFormat format : {FigureFormat::Png, FigureFormat::Pdf}) {
        const std::string missing = dir.filePath("missing/dir/hist").toStdString();
        try {
            save_histogram_figure(two_bar_figure(), missing, format);
            ADD_FAILURE() << "no error";
        } catch (const OutputFileError& e) {
            EXPECT_EQ(e.path(), missing);
            EXPECT_EQ(e.reason(), "No such file or directory");
        }
    }
}

// The figure's texts take DejaVu Sans, the program's own, not the user
// interface's font (Tahoma under Windows): its PDF embeds that alone.
TEST(HistogramFigure, TextsAreInDejaVuSansWhateverTheApplicationsFont) {
    const QFont ui_font = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif")));
    const QByteArray pdf = histogram_figure_file(two_bar_figure(), FigureFormat::Pdf);
    QApplication::setFont(ui_font);
    std::set<std::string> fonts;
    const QRegularExpression base_font(R"(/BaseFont\s*/(?:[A-Z]{6}\+)?([\w-]+))");
    for (auto it = base_font.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        fonts.insert(it.next().captured(1).toStdString());
    EXPECT_EQ(fonts, std::set<std::string>{"DejaVuSans"});
}

TEST(HistogramFigure, WindowHoldsTheFigureAtItsNaturalSize) {
    QWidget main_window;
    QWidget* window = create_histogram_window(&main_window, two_bar_figure());
    EXPECT_EQ(window->windowTitle(), "Histogram (All STIr)");
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &main_window);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    window->show();
    window->resize(900, 1200);
    QApplication::processEvents();
    int figures = 0;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->size() == QSize(600, 1000) && child->minimumSize() == child->maximumSize()) ++figures;
    }
    EXPECT_EQ(figures, 1);
    // Smaller than the figure, the window scrolls it to its lower and right edge.
    window->resize(500, 400);
    QApplication::processEvents();
    auto* scroller = window->findChild<QScrollArea*>("histogram_scroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 1000 - scroller->viewport()->height());
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 600 - scroller->viewport()->width());
    // The wheel over the figure scrolls it (the plot would take the turn otherwise).
    QWidget* figure = scroller->widget();
    QWheelEvent turn(QPointF(100, 100), figure->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(figure, &turn);
    EXPECT_GT(scroller->verticalScrollBar()->value(), 0);
    window->close();  // deleted later, or with main_window
}

// One test point without a Z level: the Z plot still shows the other's bar.
TEST(HistogramFigure, LevelSetWithNaNShowsTheOtherLevels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HistogramFigureData data =
        histogram_figure_data({.STIr = {0.62, 0.62}, .Z = {70.3, nan}, .A = {68.0, 68.0}}, "All STIr");
    ASSERT_TRUE(data.z.drawable);
    const QImage image = render_histogram_figure(data).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(600, 1000));
    const int r = over_white(0x1f), g = over_white(0x77), b = over_white(0xb4);
    EXPECT_FALSE(find_colour(image, QRect(0, 333, 600, 333), r, g, b).isEmpty());
    EXPECT_FALSE(find_colour(image, QRect(0, 666, 600, 334), r, g, b).isEmpty());
}

// The notes of the test points that no bar shows, at their longest, fit under
// their plots: no ink of the x labels reaches the figure's sides.
TEST(HistogramFigure, NotesOfTestPointsNotShownFitTheFigure) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    HistogramSet set{.STIr = {0.62}, .Z = {70.0}, .A = {70.0}};
    for (const double level : {nan, inf, -inf}) {
        for (int i = 0; i < 50000; ++i) {
            set.STIr.push_back(std::isnan(level) ? 0.1 : 0.95);
            set.Z.push_back(level);
            set.A.push_back(level);
        }
    }
    const HistogramFigureData data = histogram_figure_data(set, HISTOGRAM_TITLE_BEST);
    ASSERT_EQ(data.stir.x_label, "STIr (50000 test points below 0.30 and 100000 at or above 0.90 not shown)");
    ASSERT_EQ(data.z.x_label,
              "dB SPL (50000 test points without a level left out, 100000 at \u00b1inf dB not shown)");
    const QImage image = render_histogram_figure(data).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(600, 1000));
    for (const QRect side : {QRect(0, 0, 8, 1000), QRect(592, 0, 8, 1000)}) {
        for (int y = side.top(); y <= side.bottom(); ++y) {
            for (int x = side.left(); x <= side.right(); ++x)
                ASSERT_GT(qGray(image.pixel(x, y)), 200) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace korax

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
