// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/test_points_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "model/bands.h"
#include "report/export_number.h"
#include "report/number_text.h"
#include "report/qualification_band.h"
#include "report/test_point_csv.h"
#include "ui/shown_path.h"
#include "ui/vovizuroror_app.h"
#include "ui/window_placement.h"

namespace korax {

namespace {

// The column names, split once from the CSV export's header.
const std::vector<QString>& column_names() {
    // Built on the first call and then shared, so the reference stays valid. A position in this
    // list is a Column value, so the header must name its columns in the order of that enum, with
    // no comma inside a name.
    static const std::vector<QString> names = [] {
        std::vector<QString> out;
        for (const QString& name : QString::fromUtf8(TESTPOINT_CSV_HEADER.data(),
                                                     static_cast<qsizetype>(TESTPOINT_CSV_HEADER.size()))
                                       .split(QLatin1Char(',')))
            out.push_back(name);
        return out;
    }();
    return names;
}

// Besides Z and A these are columns 9 to 15; data() shows them with one decimal and the other
// numbers with three.
bool is_level_column(int column) {
    return column == TestPointTable::Z || column == TestPointTable::A ||
           (column >= TestPointTable::FirstLevel && column < TestPointTable::FIRST_MTI);
}

QString full_value(double v) {
    std::string text;
    append_csv_number(text, v);
    return QString::fromStdString(text);
}

// Bands sort best first, A+ before A, as the report lists them, "U" last;
// NaN (no band) after them.
double band_rank(double sti) {
    const std::string_view letter = qualification_band(sti);
    if (letter.empty()) return std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < QUALIFICATION_BANDS.size(); ++k)
        if (QUALIFICATION_BANDS[k].letter == letter) return static_cast<double>(k);
    // A letter missing from the table ranks one past its last entry, so it sorts behind the listed
    // bands.
    return static_cast<double>(QUALIFICATION_BANDS.size());
}

}  // namespace

// The rows are filled here, so a view finds them as soon as it is attached. With filter and sort
// column both at -1 they start as all files in run order.
TestPointTable::TestPointTable(std::shared_ptr<const AnalyzedRun> run, QObject* parent)
    : QAbstractTableModel(parent), run_(std::move(run)) {
    rebuild_rows();
}

// A cell has no children in a table model, hence 0 for a valid parent.
int TestPointTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TestPointTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

// Takes a run index, not a display row, and only the columns from STIr on except Band; callers
// deal with the others first. Column 10 reads SPLs[1] and column 17 reads MTI_unw[1], since the
// two groups start at 9 and 16.
double TestPointTable::number(std::size_t i, int column) const {
    const TestPointResult& r = run_->results[i];
    switch (column) {
    case STIr:
        return r.STIr;
    case CIS:
        return cis(r.STIr);
    case Z:
        return r.Z;
    case A:
        return r.A;
    default:
        if (column >= FirstLevel && column < FIRST_MTI)
            return r.SPLs[static_cast<std::size_t>(column - FirstLevel)];
        return r.MTI_unw[static_cast<std::size_t>(column - FIRST_MTI)];
    }
}

QVariant TestPointTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole))
        return {};
    // Sorting and filtering change only rows_, so a display row must be translated before it can
    // index the run's arrays.
    const std::size_t i = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == File || column == Band ? QVariant()
                                                : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    const TestPointOrigin origin = run_->origins.at(i);
    switch (column) {
    case File:
        // Answers the tooltip too, so a path elided in its cell can still be read whole.
        return shown_path(run_->files[origin.file_index]);
    case TestPoint:
        // Counted from 1 over the whole run, so a test point keeps its number under any sort or
        // filter.
        return role == Qt::DisplayRole ? QVariant(static_cast<qulonglong>(i + 1)) : QVariant();
    case InFile:
        return role == Qt::DisplayRole ? QVariant(static_cast<qulonglong>(origin.index_in_file)) : QVariant();
    case FirstLine:
        return role == Qt::DisplayRole ? QVariant(static_cast<qulonglong>(origin.first_line)) : QVariant();
    case Band: {
        const std::string_view band = qualification_band(run_->results[i].STIr);
        return role == Qt::DisplayRole
                   ? QVariant(QString::fromUtf8(band.data(), static_cast<qsizetype>(band.size())))
                   : QVariant();
    }
    default:
        break;
    }
    const double v = number(i, column);
    if (std::isnan(v)) return {};
    if (role == Qt::ToolTipRole) return full_value(v);
    return QString::fromStdString(format_fixed(v, 0, is_level_column(column) ? 1 : 3));
}

QVariant TestPointTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole || section < 0 || section >= COLUMN_COUNT) return {};
        return column_names()[static_cast<std::size_t>(section)];
    }
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= static_cast<int>(rows_.size()))
        return {};
    const std::size_t i = rows_[static_cast<std::size_t>(section)];
    // The value fields the reader found empty, each with its band and line.
    QStringList empty;
    for (const EmptyFieldOrigin& e : empty_fields_of(*run_, i)) {
        empty << QStringLiteral("%1 of %2 at line %3")
                     .arg(QString::fromUtf8(e.field.data(), static_cast<qsizetype>(e.field.size())))
                     .arg(QString::fromUtf8(FREQ_BANDS[e.band].data(),
                                            static_cast<qsizetype>(FREQ_BANDS[e.band].size())))
                     .arg(e.line);
    }
    // An unmarked row gets an empty text instead of a row number, and no tooltip.
    if (empty.isEmpty()) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole) return QStringLiteral("!");
    const TestPointOrigin origin = run_->origins.at(i);
    return QStringLiteral("Empty fields, analysed as no value: %1 (%2)")
        .arg(empty.join(QStringLiteral(", ")))
        .arg(shown_path(run_->files[origin.file_index]));
}

// Starts again from the run each time, filter first and then sort. The result therefore depends
// only on the current settings, not on the order they were made in, and equal keys fall back to
// run order.
void TestPointTable::rebuild_rows() {
    rows_.clear();
    const auto add_file = [&](std::size_t f) {
        for (std::size_t i = run_->origins.file_begin(f); i < run_->origins.file_end(f); ++i)
            rows_.push_back(static_cast<std::uint32_t>(i));
    };
    // An index outside the run's files, -1 included, selects all of them.
    if (file_filter_ >= 0 && static_cast<std::size_t>(file_filter_) < run_->origins.file_count()) {
        add_file(static_cast<std::size_t>(file_filter_));
    } else {
        for (std::size_t f = 0; f < run_->origins.file_count(); ++f) add_file(f);
    }
    if (sort_column_ < 0) return;
    const int column = sort_column_;
    const bool ascending = sort_order_ == Qt::AscendingOrder;
    // These four need no keys. InFile and FirstLine are thus ordered within each file, not merged
    // across files.
    switch (column) {
    case File:
    case TestPoint:
    case InFile:
    case FirstLine:
        // Run order is file order, and within a file the order of the test points and their lines.
        if (!ascending) std::reverse(rows_.begin(), rows_.end());
        return;
    default:
        break;
    }
    // The keys side by side with their rows: a million comparisons then read
    // neighbouring memory, not a result each.
    struct Keyed {
        double key;
        std::uint32_t row;
    };
    std::vector<Keyed> keyed(rows_.size());
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const std::uint32_t i = rows_[k];
        // Bands compare by rank, not by letter, which would put "A" before "A+".
        const double key = column == Band ? band_rank(run_->results[i].STIr) : number(i, column);
        keyed[k] = {key, i};
    }
    // NaN compares false with everything, which breaks the ordering stable_sort relies on, so
    // those rows are moved behind the numbers first and left out of the sort. Keys 0.5, NaN, 0.7
    // become 0.7, 0.5, NaN when descending.
    const auto numbers_end =
        std::stable_partition(keyed.begin(), keyed.end(), [](const Keyed& k) { return !std::isnan(k.key); });
    if (ascending) {
        std::stable_sort(keyed.begin(), numbers_end,
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    } else {
        // The comparison is swapped instead of the ascending result being reversed: a reversal
        // would also turn round rows with equal keys.
        std::stable_sort(keyed.begin(), numbers_end,
                         [](const Keyed& a, const Keyed& b) { return b.key < a.key; });
    }
    for (std::size_t k = 0; k < keyed.size(); ++k) rows_[k] = keyed[k].row;
}

// Column and order are kept, so a later filter change sorts the new rows the same way.
void TestPointTable::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged();
    sort_column_ = column;
    sort_order_ = order;
    rebuild_rows();
    emit layoutChanged();
}

// The number of rows changes, so this is a full model reset; attached views drop their selection.
void TestPointTable::set_file_filter(int file_index) {
    beginResetModel();
    file_filter_ = file_index;
    rebuild_rows();
    endResetModel();
}

// Takes display rows, each of which must be below rowCount(). The run index is what gets written,
// so a copied row keeps its test point number however the table is sorted.
std::string TestPointTable::csv_of_rows(const std::vector<int>& rows) const {
    std::string csv(TESTPOINT_CSV_HEADER);
    csv += '\n';
    for (const int row : rows) {
        const std::size_t i = rows_[static_cast<std::size_t>(row)];
        const TestPointOrigin origin = run_->origins.at(i);
        append_test_point_csv_row(csv, run_->files[origin.file_index], i, run_->results[i], origin);
    }
    return csv;
}

QWidget* create_test_points_window(QWidget* parent, const std::shared_ptr<const AnalyzedRun>& run) {
    auto* window = new QWidget(parent, Qt::Window);
    window->setObjectName(QStringLiteral("test_points_window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Test points"));
    auto* box = new QVBoxLayout(window);

    auto* filter_row = new QHBoxLayout;
    auto* filter_label = new QLabel(QStringLiteral("&File:"), window);
    auto* filter = new QComboBox(window);
    filter->setObjectName(QStringLiteral("file_filter"));
    filter->addItem(QStringLiteral("All files"));
    for (const std::string& file : run->files) filter->addItem(shown_path(file));
    // The width follows the 40 characters set below, not the longest path in the list.
    filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filter->setMinimumContentsLength(40);
    // Lets Alt+F, from the "&File:" label, move the focus to the filter.
    filter_label->setBuddy(filter);
    filter_row->addWidget(filter_label);
    filter_row->addWidget(filter, 1);
    box->addLayout(filter_row);

    auto* model = new TestPointTable(run, window);
    auto* table = new QTableView(window);
    table->setObjectName(QStringLiteral("test_points_table"));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    // Paths of one folder differ at the end.
    table->setTextElideMode(Qt::ElideMiddle);
    // Fixed row heights and no measuring of a million rows.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // Must come before sorting is enabled, because that call sorts at once by the header's current
    // indicator. Column -1 lets the table open in run order.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    box->addWidget(table, 1);
    // Works only after setModel, which gives the header its columns.
    table->setColumnWidth(TestPointTable::File, 320);

    // Entry 0 is "All files" and becomes -1; entry 3 becomes file 2.
    QObject::connect(filter, &QComboBox::currentIndexChanged, model,
                     [model](int index) { model->set_file_filter(index - 1); });

    auto* copy = new QAction(QStringLiteral("Copy"), table);
    copy->setShortcut(QKeySequence::Copy);
    // Active only while the focus is in the table, so the notes box keeps its own copy shortcut.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table->addAction(copy);
    QObject::connect(copy, &QAction::triggered, table, [table, model] {
        std::vector<int> rows;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows.push_back(index.row());
        if (rows.empty()) return;
        // The selection need not come in row order; sorting makes the copied text follow the table
        // from top to bottom.
        std::sort(rows.begin(), rows.end());
        QApplication::clipboard()->setText(QString::fromStdString(model->csv_of_rows(rows)));
    });

    if (!run->read_notes.empty()) {
        auto* notes = new QPlainTextEdit(window);
        notes->setObjectName(QStringLiteral("read_notes"));
        notes->setReadOnly(true);
        QStringList lines;
        for (const std::string& line : run->read_notes) lines << QString::fromStdString(line);
        notes->setPlainText(lines.join(QLatin1Char('\n')));
        // Room for about five lines; longer notes scroll.
        notes->setMaximumHeight(notes->fontMetrics().lineSpacing() * 5 + 12);
        box->addWidget(notes);
    }
    window->resize(1100, 600);
    return window;
}

namespace {

// Beside the main window's top left corner, inside its screen's free area.
void place_test_points_window(QWidget* window, const QWidget* root) {
    constexpr int OFFSET = 40;
    // With the main window at (100, 80) this starts at (140, 120). If no screen is known, the
    // rectangle is used as it is.
    QRect frame(root->pos() + QPoint(OFFSET, OFFSET), window->size());
    if (const QScreen* screen = root->screen()) {
        frame = frame_within(frame, screen->availableGeometry());
    }
    window->resize(frame.size());
    window->move(frame.topLeft());
}

}  // namespace

// A child of the main window, so it closes with it; it holds the report's run
// of the moment, which later runs replace but never change.
void VOVIzurororApp::show_test_points() {
    // Nothing opens before a first report is written. After that each call makes a new window, and
    // earlier ones stay open with the run they were given.
    if (!report_written) return;
    QWidget* window = create_test_points_window(root, results);
    // Placed before it is shown, so it does not appear elsewhere and then jump.
    place_test_points_window(window, root);
    window->show();
}

}  // namespace korax
