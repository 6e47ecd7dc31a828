// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/font_fallback.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

namespace korax {
namespace {

// Blanks, controls, format characters and variation selectors have no glyph
// of their own to look for.
bool needs_glyph(char32_t c) {
    // Surrogates count as needing no glyph too: a lone one is no character, so no typeface could
    // have it.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return !((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF));
    }
}

// Gives a surrogate pair for a character beyond U+FFFF, so the string may hold two QChars.
QString text_of(char32_t c) { return QString::fromUcs4(&c, 1); }

// Whether `raw` draws `c` as an outline, which the PDF can embed.
bool draws(const QRawFont& raw, char32_t c) {
    if (!raw.isValid() || !raw.supportsCharacter(c)) return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text_of(c));
    // Glyph 0 is the font's .notdef box, and an empty path means that the glyph has no outline.
    return !glyphs.isEmpty() && glyphs.front() != 0 && !raw.pathForGlyph(glyphs.front()).isEmpty();
}

// The typeface's PostScript name (record 6 of its name table), as the PDF's
// fonts are named.
QString postscript_name(const QRawFont& raw) {
    const QByteArray table = raw.fontTable("name");
    // Reads a big-endian 16-bit number, or 0 past the table's end, so a missing or short table
    // gives no records instead of a read out of bounds.
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= table.size()
                   ? (static_cast<unsigned char>(table[at]) << 8) | static_cast<unsigned char>(table[at + 1])
                   : 0;
    };
    const int count = u16(2), strings = u16(4);
    for (int i = 0; i < count; ++i) {
        // The table has a 6-byte header and 12-byte records, so record 2 starts at byte 30. Its
        // text offset counts from `strings`, not from the table's start.
        const qsizetype record = 6 + 12 * static_cast<qsizetype>(i);
        const int platform = u16(record), id = u16(record + 6), length = u16(record + 8);
        const qsizetype at = strings + u16(record + 10);
        if (id != 6 || at + length > table.size()) continue;
        // Platform 1 (Macintosh) stores one byte a character; the others are read as big-endian
        // UTF-16. The first record with id 6 that lies within the table decides.
        if (platform == 1) return QString::fromLatin1(table.sliced(at, length));
        QString name;
        for (qsizetype k = 0; k + 1 < length; k += 2) name += QChar(static_cast<char16_t>(u16(at + k)));
        return name;
    }
    return {};
}

// Pads to four digits at least: é becomes U+00E9, while U+1F600 keeps its five.
QString code_point(char32_t c) {
    return QStringLiteral("U+") + QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

}  // namespace

QRawFont FontFallback::raw(const QFont& font) {
    const QString key = font.key();
    auto it = raw_fonts_.find(key);
    if (it == raw_fonts_.end()) it = raw_fonts_.insert(key, QRawFont::fromFont(font));
    return *it;
}

bool FontFallback::has(const QFont& font, char32_t c) {
    if (c >= 0x20 && c < 0x7f) return true;  // every one of the report's typefaces has ASCII
    // The raw font is loaded only for a character that needs a glyph.
    return !needs_glyph(c) || raw(font).supportsCharacter(c);
}

QString FontFallback::family_for(const QFont& font, char32_t c) {
    // The system's own choice first, as it draws the character in this font.
    QTextLayout layout(text_of(c), font, &device_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont fallback = run.rawFont();
        // A run in the font's own family is no fallback: that is the font drawing its empty box.
        if (fallback.familyName() != font.family() && draws(fallback, c)) return fallback.familyName();
    }
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        // Private families are the system's internal ones, not meant to be asked for by name.
        if (QFontDatabase::isPrivateFamily(family)) continue;
        QFont candidate = font;
        candidate.setFamilies({family});
        const QRawFont found = raw(candidate);
        // Qt may answer a family it cannot match with another one, so the name is compared before
        // the family is taken as having the character.
        if (found.familyName() == family && draws(found, c)) return family;
    }
    return {};
}

void FontFallback::note_supplementary(const QFont& face, char32_t c) {
    const QString name = postscript_name(raw(face));
    // Without a name the characters could not be assigned to a typeface, so nothing is noted.
    if (name.isEmpty()) return;
    auto it = std::find_if(supplementary_.begin(), supplementary_.end(),
                           [&](const FaceCharacters& f) { return f.postscript_name == name; });
    // insert() may move the vector's storage, so `it` is taken anew from its result.
    if (it == supplementary_.end())
        it = supplementary_.insert(supplementary_.end(), FaceCharacters{name, {}});
    if (std::find(it->characters.begin(), it->characters.end(), c) == it->characters.end())
        it->characters.push_back(c);
}

QFont FontFallback::covering(const QFont& font, const QString& text) {
    QStringList extra;
    // toUcs4() joins surrogate pairs, so a character beyond U+FFFF is looked up once, as a whole.
    for (const char32_t c : text.toUcs4()) {
        if (has(font, c)) continue;
        const QString key = font.key() + QLatin1Char('/') + QString::number(c);
        auto it = fallbacks_.find(key);
        // An empty answer is kept as well, so the search through all families runs once for a font
        // and character.
        if (it == fallbacks_.end()) it = fallbacks_.insert(key, family_for(font, c));
        if (it->isEmpty()) {
            // The same character can be missing under several font keys (regular and bold, say),
            // so the list is checked before it is added.
            if (std::find(missing_.begin(), missing_.end(), c) == missing_.end()) missing_.push_back(c);
            continue;
        }
        if (!extra.contains(*it)) extra << *it;
    }
    // Returned unchanged, the font still compares equal to the caller's, by which
    // PdfPages::row_lines() sees that it can reuse its metrics.
    if (extra.isEmpty()) return font;
    QFont out = font;
    // The font's own families stay in front, so the characters it has are still drawn by it.
    out.setFamilies(QStringList(font.families().isEmpty() ? QStringList{font.family()} : font.families()) +
                    extra);
    return out;
}

void FontFallback::drawn(const QFont& font, const QString& text) {
    // Without a high surrogate there is nothing beyond U+FFFF, and most of the work is spared.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); })) return;
    const QStringList families = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    for (const char32_t c : text.toUcs4()) {
        if (c <= 0xFFFF || !needs_glyph(c)) continue;
        // The first of the font's families that has it draws it.
        for (const QString& family : families) {
            QFont face = font;
            face.setFamilies({family});
            // `face` has a single family, so the character is noted for that typeface and not for
            // the whole list.
            if (raw(face).supportsCharacter(c)) {
                note_supplementary(face, c);
                break;
            }
        }
    }
}

std::string missing_characters_warning(const std::vector<char32_t>& missing) {
    if (missing.empty()) return {};
    constexpr std::size_t LISTED = 8;
    QStringList named;
    for (std::size_t i = 0; i < std::min(missing.size(), LISTED); ++i)
        named << text_of(missing[i]) + QStringLiteral(" (") + code_point(missing[i]) + ')';
    QString list = named.join(QStringLiteral(", "));
    // With 10 missing characters, 8 are listed and " and 2 more" follows.
    if (missing.size() > LISTED) list += QStringLiteral(" and %1 more").arg(missing.size() - LISTED);
    const bool one = missing.size() == 1;
    // arg() with three strings fills all places in one pass, so a "%2" inside the list would not
    // be taken for a place.
    return QStringLiteral("the PDF report shows %1 as %2: no typeface on this system has %3")
        .arg(list, one ? QStringLiteral("an empty box") : QStringLiteral("empty boxes"),
             one ? QStringLiteral("it") : QStringLiteral("them"))
        .toStdString();
}

}  // namespace korax
