// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/run_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/panel_layout.h"

namespace korax {

// Builds the row that starts and cancels a run and shows its progress, and a second row that asks
// for histograms. Clicks are passed on signal to signal, so the code connected to these widgets
// decides what a press does. Progress flows the other way: the setters write into the bar and
// label made in the constructor, and the caller chooses whether both are painted at once or
// queued.
RunBar::RunBar(QWidget* parent) : QWidget(parent) {
    auto* run_bar = row_layout<QHBoxLayout>(this, "run_bar", 0, 10, 0, 10);

    auto* analyze_btn = new QPushButton("Import and analyze", this);
    analyze_btn->setObjectName("analyze_btn");
    QObject::connect(analyze_btn, &QPushButton::clicked, this, &RunBar::analyze_pressed);
    auto* cancel_btn = new QPushButton("Cancel", this);
    cancel_btn->setObjectName("cancel_btn");
    QObject::connect(cancel_btn, &QPushButton::clicked, this, &RunBar::cancel_pressed);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setOrientation(Qt::Horizontal);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(200);
    progress_label_ = new QLabel("Progress:", this);
    progress_label_->setObjectName("progress_label");

    run_bar->addSpacing(5);
    run_bar->addWidget(analyze_btn, 0, Qt::AlignVCenter);
    run_bar->addSpacing(10);
    run_bar->addWidget(cancel_btn, 0, Qt::AlignVCenter);
    run_bar->addSpacing(10);
    run_bar->addWidget(progress_, 0, Qt::AlignVCenter);
    run_bar->addWidget(progress_label_, 0, Qt::AlignVCenter);
    run_bar->addSpacing(5);
    // The stretch takes the surplus width, so the controls stay together at the left.
    run_bar->addStretch(1);
}

// Set this before the values counted against it: Qt resets the bar if its current value falls
// outside the new range.
void RunBar::set_progress_maximum(int maximum) { progress_->setMaximum(maximum); }

// Qt ignores a value outside the range: with a maximum of 100, 101 leaves the bar as it was.
void RunBar::set_progress_value(int value) { progress_->setValue(value); }

void RunBar::set_progress_text(const QString& text) { progress_label_->setText(text); }

// Paints before returning, so it needs no turn of the event loop.
void RunBar::repaint_progress() {
    progress_->repaint();
    progress_label_->repaint();
}

void RunBar::update_progress() {
    progress_->update();
    progress_label_->update();
}

HistogramRow::HistogramRow(QWidget* parent) : QWidget(parent) {
    auto* hist_row = row_layout<QHBoxLayout>(this, "hist_row", 5, 5, 0, 0);
    auto* hist_btn = new QPushButton("Display histograms", this);
    hist_btn->setObjectName("hist_btn");
    QObject::connect(hist_btn, &QPushButton::clicked, this, &HistogramRow::histograms_pressed);
    hist_row->addWidget(hist_btn);
    hist_row->addStretch(1);
}

}  // namespace korax
