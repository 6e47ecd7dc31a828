// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis options row: the crest factor and the correction switches,
// which write the shared settings as they change, and "include", which also
// says that noise was switched.

#include <QWidget>

namespace korax {

struct SharedRunState;

class OptionsPanel final : public QWidget {
    Q_OBJECT

public:
    // The buttons start as `shared`'s settings are.
    OptionsPanel(SharedRunState& shared, QWidget* parent);

signals:
    // "include" changed, after the settings took its new state.
    void noise_switched();
};

}  // namespace korax
