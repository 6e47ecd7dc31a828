// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Show test points...": every test point of a report in one table, with the
// columns of the CSV export, over the run's own arrays (a million test points
// are a million rows of a model, not a million widgets).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "model/analyzed_run.h"

class QWidget;

namespace korax {

class TestPointTable : public QAbstractTableModel {
public:
    // The columns of the CSV export, in its order.
    enum Column : int { File, TestPoint, InFile, FirstLine, STIr, Band, CIS, Z, A, FirstLevel };
    static constexpr int FIRST_MTI = FirstLevel + 7;
    static constexpr int COLUMN_COUNT = FIRST_MTI + 7;

    explicit TestPointTable(std::shared_ptr<const AnalyzedRun> run, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Numbers rounded as the report prints them (STIr, CIS and MTI to 3 places,
    // levels to 1), the full value as tooltip; a NaN an empty cell. The vertical
    // header marks a test point with an empty field: "!" and a tooltip naming them.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Stable; a NaN sorts after every number either way, bands rank as the
    // report lists them (A+ first, U last). Column -1 restores run order.
    void sort(int column, Qt::SortOrder order) override;

    // Shows only the test points of file `file_index`, or all of them for -1.
    void set_file_filter(int file_index);
    // The rows as the CSV export writes them, header first, in the order given.
    std::string csv_of_rows(const std::vector<int>& rows) const;

private:
    double number(std::size_t test_point, int column) const;
    void rebuild_rows();

    std::shared_ptr<const AnalyzedRun> run_;
    std::vector<std::uint32_t> rows_;  // run indices of the rows shown, in display order
    int file_filter_ = -1;
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

// A new top-level window "Test points" owned by `parent` and deleted when closed,
// holding the table, a file filter and the reader's notes of `run`. Not yet shown.
QWidget* create_test_points_window(QWidget* parent, const std::shared_ptr<const AnalyzedRun>& run);

}  // namespace korax
