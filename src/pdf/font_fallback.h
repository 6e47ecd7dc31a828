// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's typefaces (DejaVu) draw Latin, Greek and Cyrillic, but not
// Chinese, Japanese or Korean, nor many emoji. For a character its font lacks,
// a text is drawn with a system typeface that has it as an outline (which the
// PDF embeds; a colour emoji's bitmap it cannot): the one the system itself
// would take, else the first family that has it. Characters that no typeface
// has are remembered, so that the user can be told once.

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <string>
#include <vector>

#include "pdf/supplementary_text.h"

class QPaintDevice;

namespace korax {

class FontFallback {
public:
    // Fonts are measured as `device` draws them.
    explicit FontFallback(QPaintDevice& device) : device_(device) {}

    // `font`, or where its typeface lacks a character of `text`, `font` with the
    // families that have them after its own.
    QFont covering(const QFont& font, const QString& text);

    // Notes `text`, about to be drawn in `font` (as covering() gave it), for
    // supplementary(): the writer's glyphs go by the order of drawing.
    void drawn(const QFont& font, const QString& text);

    // The characters that no typeface has, in the order first met.
    const std::vector<char32_t>& missing() const { return missing_; }
    // The characters beyond U+FFFF of the texts drawn so far, by the typeface
    // that draws them, in the order first drawn (pdf/supplementary_text.h).
    const std::vector<FaceCharacters>& supplementary() const { return supplementary_; }

private:
    bool has(const QFont& font, char32_t c);
    QString family_for(const QFont& font, char32_t c);
    QRawFont raw(const QFont& font);
    void note_supplementary(const QFont& face, char32_t c);

    QPaintDevice& device_;
    QHash<QString, QRawFont> raw_fonts_;  // by QFont::key()
    QHash<QString, QString> fallbacks_;   // by font key and character; empty: none
    std::vector<char32_t> missing_;
    std::vector<FaceCharacters> supplementary_;
};

// The user's word on characters that the PDF report shows as empty boxes;
// empty when there are none.
std::string missing_characters_warning(const std::vector<char32_t>& missing);

}  // namespace korax
