// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/bundled_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <mutex>

namespace korax {

// Loads the DejaVu files from the "fonts" folder beside the executable once per process; the
// application object must exist before the first call, which uses up the only try.
bool register_bundled_fonts() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        if (QCoreApplication::instance() == nullptr) return;
        const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
        // The call stands before the "||", so each file is added even after a success.
        for (const QString& name : dir.entryList({QStringLiteral("DejaVu*.ttf")}, QDir::Files))
            registered = QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0 || registered;
    });
    return registered;
}

QFont bundled_font(bool mono) {
    register_bundled_fonts();
    QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    // Steers Qt's substitute if the family is missing.
    font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    return font;
}

}  // namespace korax
