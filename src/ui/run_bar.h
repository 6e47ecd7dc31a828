// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run bar, "Import and analyze", "Cancel", the progress bar and its label,
// and the row of "Display histograms" under it. Their buttons only say that
// they were pressed; the progress shows what it is given.

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace korax {

class RunBar final : public QWidget {
    Q_OBJECT

public:
    explicit RunBar(QWidget* parent);

    void set_progress_maximum(int maximum);
    void set_progress_value(int value);
    void set_progress_text(const QString& text);
    // The bar and its label painted at once, or at the next paint event.
    void repaint_progress();
    void update_progress();

signals:
    void analyze_pressed();
    void cancel_pressed();

private:
    QProgressBar* progress_;
    QLabel* progress_label_;
};

class HistogramRow final : public QWidget {
    Q_OBJECT

public:
    explicit HistogramRow(QWidget* parent);

signals:
    void histograms_pressed();
};

}  // namespace korax
