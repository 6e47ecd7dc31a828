// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A4 pages laid out top to bottom: headings, wrapped text, tables whose head
// is repeated on every page they run onto, and vector figures. Everything is
// measured first and painted afterwards, so that every page can say how many
// pages there are. Lengths are in points (1/72 inch).
//
// No text is shortened: a text wider than its place wraps (a table's cell at
// its blanks and path separators, or anywhere when a piece alone is too wide,
// and its row grows), and a paragraph or row taller than a page flows on over
// the next pages, a table's below its repeated head.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPicture>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace korax {

class FontFallback;
struct FaceCharacters;

inline constexpr double A4_WIDTH_PT = 595.276;
inline constexpr double A4_HEIGHT_PT = 841.89;

struct PdfColumn {
    QString head;
    double width = 0;  // points; 0 takes what the other columns leave
    Qt::Alignment align = Qt::AlignLeft;
};

struct PdfTable {
    std::vector<PdfColumn> columns;
    // A row of one cell spans every column (a file's path above its figures),
    // and is kept on a page with the row after it.
    std::vector<std::vector<QString>> rows;
    QFont font, head_font, span_font;
    bool shaded = true;  // every other row on grey, for the eye along long rows
};

// A text in its rectangle (device units) with QPainter::drawText's flags.
struct PdfCell {
    QRectF rect;
    QString text;
    int flags = 0;
};

class PdfPages {
public:
    // Text is measured as `device` (the PDF writer) will draw it.
    explicit PdfPages(QPaintDevice& device);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    double content_width() const;
    // The writer's fonts: DejaVu Sans (Mono), which every page embeds. A text
    // with characters they lack is drawn with a system typeface that has them
    // besides (pdf/font_fallback.h).
    static QFont font(double size_pt, bool bold = false, bool mono = false);
    // The characters of the texts so far that no typeface has, in the order first met.
    const std::vector<char32_t>& missing_characters() const;
    // Their characters beyond U+FFFF by typeface, for the text layer
    // (pdf/supplementary_text.h).
    const std::vector<FaceCharacters>& supplementary_characters() const;

    void heading(const QString& text);  // a section heading, kept with what follows
    void text(const QString& text, const QFont& font, QColor colour = Qt::black);
    // Label and value pairs, each value wrapped beside its label.
    void labelled(const std::vector<std::pair<QString, QString>>& rows, const QFont& font,
                  double label_width);
    void table(const PdfTable& table);
    // A box of `text` in `font`, framed, on `fill`.
    void box(const QString& text, const QFont& font, QColor fill);
    // The picture (its bounding rectangle, `pt_per_unit` points to its unit)
    // scaled to fit the rest of the page, at most `max_scale`, centred; on a new
    // page when this one would leave it below half of that.
    void figure(const QPicture& picture, double pt_per_unit, double max_scale);
    void space(double pt);
    void new_page();
    // Moves to a new page unless at least `pt` are left on this one.
    void keep(double pt);

    std::size_t page_count() const { return pages_.size(); }
    // Paints every page; `footer(painter, k)` after page k's content (1-based).
    // Returns false when the writer refused a page.
    bool paint(QPainter& painter, const std::function<void(QPainter&, std::size_t)>& footer) const;

    // The device units of one point, for a footer painted by the caller.
    double units_per_pt() const { return units_per_pt_; }
    double left() const;
    double bottom_line() const;  // where the footer's text stands

    double text_width(const QFont& font, const QString& text) const;  // points

private:
    using Draw = std::function<void(QPainter&)>;
    double line_height(const QFont& font) const;
    std::vector<double> column_widths(const std::vector<PdfColumn>& columns) const;
    // A band of `height` at the current position holding `cells`, on `fill` if given.
    void cells(std::vector<PdfCell> cells, double height, const QFont& font, std::optional<QColor> fill);
    // A table row's font (with the typefaces its texts need) and each cell's lines.
    struct RowLines {
        QFont font;
        std::vector<std::vector<QString>> cells;  // one cell spanning the row for a span
        std::size_t count = 1;                    // the most lines of a cell
    };
    RowLines row_lines(const PdfTable& table, const std::vector<double>& widths,
                       const std::vector<QString>& row, bool span, const QFontMetricsF& plain_metrics);
    // Lines [first, last) of a row whose cells wrapped, each cell's from its top.
    void row_band(const PdfTable& table, const std::vector<double>& widths, const RowLines& row,
                  std::size_t first, std::size_t last, bool span, std::optional<QColor> fill);
    // A paragraph laid out in lines of `width`, placed line by line from here
    // over as many pages as it needs; `label` stands beside its first line.
    void flow(const QString& text, const QFont& font, QColor colour, int flags, double x, double width,
              const QString& label = {});
    double page_body() const;  // the height a page holds
    // The height of `text` laid out as flow() lays it out, in points.
    double laid_height(const QString& text, const QFont& font, double width, int flags) const;
    QRectF device_rect(double x, double y, double w, double h) const;
    void add(Draw draw) { pages_.back().push_back(std::move(draw)); }
    double room() const;

    QPaintDevice& device_;
    double units_per_pt_;
    std::unique_ptr<FontFallback> fallback_;
    std::vector<std::vector<Draw>> pages_;
    double y_;  // points from the top edge of the current page
};

}  // namespace korax
