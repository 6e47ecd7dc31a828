// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/histogram_figure.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "output/output_file.h"
#include "plot/bundled_fonts.h"

namespace korax {
namespace {

// Every length below is in figure pixels at 100 dpi; fonts are given in points
// and set as pixel sizes, so the figure looks the same on every screen and file.
constexpr double px_of_pt(double pt) { return pt * HISTOGRAM_FIGURE_DPI / 72.0; }

constexpr double FONT_PT = 10.0;  // tick labels and axis labels
constexpr double TITLE_PT = 12.0;
constexpr double BAR_TEXT_PT = 7.0;
// Space between the figure border and the plots and between neighbouring plots,
// measured from the tick labels: 4 font sizes (40 pt = 56 px at 100 dpi).
// Rounded to whole pixels at compile time (std::lround is not constexpr); both are positive.
constexpr int PAD = static_cast<int>(4.0 * px_of_pt(FONT_PT) + 0.5);  // NOLINT(bugprone-incorrect-roundings)
// TITLE_GAP: the title above the frame.
constexpr int TITLE_GAP = static_cast<int>(px_of_pt(6.0) + 0.5);  // NOLINT(bugprone-incorrect-roundings)
constexpr int TICK_LENGTH = 5;
constexpr int TICK_LABEL_PADDING = 5;
constexpr int LABEL_PADDING = 5;
constexpr int LABEL_SIDE_SPACE = 10;         // between an x label and the figure's side
constexpr int BAR_ALPHA = 204;               // 80 % opaque
constexpr double BAR_TEXT_ROTATION = -30.0;  // degrees; negative turns counter-clockwise
constexpr double BAR_TEXT_LIFT = 1.0;        // percentage points between bar top and text box

// The program's own typeface, not the user interface's: a window's figure is
// the same as korax-cli's image and the PDF report's page. Smoothed even where
// the screen's text is not (Windows without ClearType): the bars' small turned
// numbers would lose their decimal points.
QFont font_of(double pt) {
    QFont font = bundled_font();
    font.setPixelSize(static_cast<int>(std::lround(px_of_pt(pt))));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

// The box QCustomPlot gives a text (line height, not ink).
QSize text_box(const QFont& font, const QString& text) {
    return QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignCenter, text).size();
}

QColor colour_of(std::uint32_t rgb, int alpha) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF), alpha);
}

// Where the three plot frames sit: fixed before anything is drawn, the same for
// every set, so titles, axis labels and wide tick labels never move them.
struct FigureLayout {
    std::array<QMargins, 3> margins;
    std::array<int, 3> cell_heights;
    std::array<QRect, 3> frames;
};

FigureLayout figure_layout(const QFont& tick_font) {
    FigureLayout l{};
    // The y tick labels are always 0 ... 100, so "100" is the widest.
    const int y_tick_width = text_box(tick_font, QStringLiteral("100")).width();
    const int x_tick_height = text_box(tick_font, QStringLiteral("0")).height();
    const int left = PAD + y_tick_width + TICK_LABEL_PADDING + TICK_LENGTH;
    const int right = PAD;
    const int below = TICK_LENGTH + TICK_LABEL_PADDING + x_tick_height;
    const int frame_height = (HISTOGRAM_FIGURE_HEIGHT - 4 * PAD - 3 * below) / 3;
    int top = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // The last row takes what the rounding left over.
        const int cell = i < 2 ? PAD + frame_height + below : HISTOGRAM_FIGURE_HEIGHT - top;
        l.cell_heights[i] = cell;
        l.margins[i] = QMargins(left, PAD, right, cell - PAD - frame_height);
        l.frames[i] = QRect(left, top + PAD, HISTOGRAM_FIGURE_WIDTH - left - right, frame_height);
        top += cell;
    }
    return l;
}

// The x label is centred under its frame; a long note of test points not shown
// would run off the figure, so its font shrinks until it fits.
QFont label_font_within(const QFont& font, const QString& label, const QRect& frame) {
    const double centre = frame.left() + frame.width() / 2.0;
    const double room = 2.0 * (std::min(centre, HISTOGRAM_FIGURE_WIDTH - centre) - LABEL_SIDE_SPACE);
    QFont fitted = font;
    while (fitted.pixelSize() > 1 && QFontMetrics(fitted).horizontalAdvance(label) > room) {
        fitted.setPixelSize(fitted.pixelSize() - 1);
    }
    return fitted;
}

void style_axis(QCPAxis* axis, const QFont& font) {
    axis->setTickLabelFont(font);
    axis->setLabelFont(font);
    axis->setTickLengthIn(0);
    axis->setTickLengthOut(TICK_LENGTH);
    axis->setSubTicks(false);
    axis->setTickLabelPadding(TICK_LABEL_PADDING);
    axis->setLabelPadding(LABEL_PADDING);
    axis->grid()->setVisible(false);
}

QSharedPointer<QCPAxisTicker> percent_ticker() {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (double v = 0.0; v <= HISTOGRAM_Y_TICK_TOP; v += HISTOGRAM_Y_TICK_STEP) {
        ticker->addTick(v, QString::number(v));
    }
    ticker->setSubTickCount(0);
    return ticker;
}

void draw_histogram(QCustomPlot* plot, QCPAxisRect* rect, const QRect& frame, const Histogram& h) {
    const QFont font = font_of(FONT_PT);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    for (QCPAxis* axis : rect->axes()) style_axis(axis, font);
    for (QCPAxis* frame_side : {rect->axis(QCPAxis::atTop), rect->axis(QCPAxis::atRight)}) {
        frame_side->setVisible(true);
        frame_side->setTicks(false);
        frame_side->setTickLabels(false);
    }
    x->setLabel(QString::fromStdString(h.x_label));
    x->setLabelFont(label_font_within(font, x->label(), frame));
    y->setLabel(QString::fromUtf8(HISTOGRAM_Y_LABEL));
    y->setTicker(percent_ticker());
    y->setRange(0.0, h.y_max);

    auto* title = new QCPItemText(plot);
    title->setClipToAxisRect(false);
    title->position->setType(QCPItemPosition::ptAbsolute);
    title->position->setCoords(frame.left() + frame.width() / 2.0, frame.top() - TITLE_GAP);
    title->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    title->setFont(font_of(TITLE_PT));
    title->setText(QString::fromStdString(h.title));

    if (!h.drawable) {
        x->setTicks(false);
        x->setTickLabels(false);
        return;
    }
    x->setRange(h.x_min, h.x_max);

    const QFont bar_font = font_of(BAR_TEXT_PT);
    const double px_per_percent = frame.height() / h.y_max;
    const double sin_r = std::sin(std::abs(BAR_TEXT_ROTATION) * std::numbers::pi / 180.0);
    const double cos_r = std::cos(std::abs(BAR_TEXT_ROTATION) * std::numbers::pi / 180.0);
    for (std::size_t k = 0; k < h.heights.size(); ++k) {
        auto* bar = new QCPItemRect(plot);
        bar->setClipAxisRect(rect);
        // Smoothing would blend the shared edges of neighbouring bars into grey seams.
        bar->setAntialiased(false);
        bar->topLeft->setAxes(x, y);
        bar->bottomRight->setAxes(x, y);
        bar->topLeft->setCoords(h.edges[k], h.heights[k]);
        bar->bottomRight->setCoords(h.edges[k + 1], 0.0);
        bar->setPen(QPen(colour_of(0x000000, BAR_ALPHA)));
        bar->setBrush(colour_of(h.colours[k], BAR_ALPHA));

        if (h.labels[k].empty()) continue;
        const QString text = QString::fromStdString(h.labels[k]);
        // The text turns about its centre; lift that centre by half the height of
        // the turned box so the box's lower edge sits at height + 1.
        const QSize box = text_box(bar_font, text);
        const double half_turned_height = (box.width() * sin_r + box.height() * cos_r) / 2.0;
        auto* label = new QCPItemText(plot);
        label->setClipAxisRect(rect);
        label->setClipToAxisRect(false);
        label->position->setAxes(x, y);
        label->position->setCoords((h.edges[k] + h.edges[k + 1]) / 2.0,
                                   h.heights[k] + BAR_TEXT_LIFT + half_turned_height / px_per_percent);
        label->setPositionAlignment(Qt::AlignCenter);
        label->setRotation(BAR_TEXT_ROTATION);
        label->setFont(bar_font);
        label->setColor(Qt::black);
        label->setText(text);
    }
}

// QCustomPlot takes every wheel turn over it, even with its zoom off; in a
// histogram window the wheel scrolls the figure.
class WheelToScrollBar : public QObject {
public:
    explicit WheelToScrollBar(QScrollArea* scroller) : QObject(scroller), scroller_(scroller) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const bool sideways = wheel->angleDelta().x() != 0 && wheel->angleDelta().y() == 0;
        QApplication::sendEvent(sideways ? scroller_->horizontalScrollBar() : scroller_->verticalScrollBar(),
                                event);
        return true;
    }

private:
    QScrollArea* scroller_;
};

QString window_title(const HistogramFigureData& data) {
    return QStringLiteral("Histogram (%1)").arg(QString::fromStdString(data.title));
}

bool have_application(QString* error) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    if (error) *error = QStringLiteral("drawing a histogram needs a QApplication");
    return false;
}

// Replaces the content of `plot` with the figure and fixes its size.
void build_histogram_figure(QCustomPlot* plot, const HistogramFigureData& data) {
    plot->clearItems();
    plot->clearPlottables();
    plot->plotLayout()->clear();
    plot->plotLayout()->setRowSpacing(0);
    plot->plotLayout()->setMargins(QMargins());
    plot->setFixedSize(HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT);
    // The axes' numbers as the bars' and the report's: a decimal point, whatever
    // the user's locale (QCustomPlot would take QLocale's default, "0,3" in German).
    plot->setLocale(QLocale::c());
    plot->setBackground(Qt::white);

    const FigureLayout layout = figure_layout(font_of(FONT_PT));
    const std::array<const Histogram*, 3> histograms = {&data.stir, &data.z, &data.a};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* rect = new QCPAxisRect(plot);
        plot->plotLayout()->addElement(static_cast<int>(i), 0, rect);
        rect->setAutoMargins(QCP::msNone);
        rect->setMargins(layout.margins[i]);
        // Pin each row to its computed height so the grid cannot redistribute.
        rect->setSizeConstraintRect(QCPLayoutElement::scrOuterRect);
        rect->setMinimumSize(0, layout.cell_heights[i]);
        rect->setMaximumSize(QWIDGETSIZE_MAX, layout.cell_heights[i]);
        draw_histogram(plot, rect, layout.frames[i], *histograms[i]);
    }
    plot->replot();
}

}  // namespace

QWidget* create_histogram_window(QWidget* parent, const HistogramFigureData& data) {
    auto* window = new QWidget(parent, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(window_title(data));
    // The figure keeps its size; a window made smaller than it scrolls.
    auto* scroller = new QScrollArea(window);
    scroller->setObjectName(QStringLiteral("histogram_scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* plot = new QCustomPlot(scroller);
    build_histogram_figure(plot, data);
    scroller->setWidget(plot);
    plot->installEventFilter(new WheelToScrollBar(scroller));
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroller);
    window->resize(HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT);
    return window;
}

QImage render_histogram_figure(const HistogramFigureData& data) {
    if (!have_application(nullptr)) return {};
    QCustomPlot plot;
    build_histogram_figure(&plot, data);
    return plot.toPixmap(HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT, 1.0).toImage();
}

QByteArray histogram_figure_file(const HistogramFigureData& data, FigureFormat format) {
    if (!have_application(nullptr)) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == FigureFormat::Png) {
        QImage image = render_histogram_figure(data);
        const int dots_per_meter = static_cast<int>(HISTOGRAM_FIGURE_DPI / 0.0254);
        image.setDotsPerMeterX(dots_per_meter);
        image.setDotsPerMeterY(dots_per_meter);
        if (!image.save(&buffer, "PNG")) return {};
        return bytes;
    }
    QCustomPlot plot;
    build_histogram_figure(&plot, data);
    // QCustomPlot::savePdf would lay the figure out anew at the page size in
    // points; painting at 100 dpi onto a 6 x 10 inch page keeps the layout.
    QPdfWriter pdf(&buffer);
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(HISTOGRAM_FIGURE_WIDTH * 72.0 / HISTOGRAM_FIGURE_DPI,
                                                   HISTOGRAM_FIGURE_HEIGHT * 72.0 / HISTOGRAM_FIGURE_DPI),
                                            QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF()));
    pdf.setResolution(HISTOGRAM_FIGURE_DPI);
    pdf.setCreator(QStringLiteral("KORAX"));
    pdf.setTitle(window_title(data));
    QCPPainter painter;
    if (!painter.begin(&pdf)) return {};
    painter.setMode(QCPPainter::pmVectorized);
    plot.toPainter(&painter, HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT);
    if (!painter.end()) return {};
    return bytes;
}

QPicture histogram_figure_picture(const HistogramFigureData& data) {
    QPicture picture;
    if (!have_application(nullptr)) return picture;
    QCustomPlot plot;
    build_histogram_figure(&plot, data);
    QCPPainter painter;
    if (!painter.begin(&picture)) return QPicture();
    painter.setMode(QCPPainter::pmVectorized);
    plot.toPainter(&painter, HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT);
    painter.end();
    picture.setBoundingRect(QRect(0, 0, HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT));
    return picture;
}

void save_histogram_figure(const HistogramFigureData& data, const std::string& path, FigureFormat format) {
    QString why;
    if (!have_application(&why)) throw OutputFileError(path, why.toStdString());
    const QByteArray bytes = histogram_figure_file(data, format);
    if (bytes.isEmpty()) throw OutputFileError(path, "the figure could not be drawn");
    write_file_replacing(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace korax
