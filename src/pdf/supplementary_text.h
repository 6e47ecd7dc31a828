// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's PDF writer tells a reader which character each embedded glyph stands
// for only within the Basic Multilingual Plane (its map back from glyphs looks
// at U+0000..U+FFFF alone): an emoji such as U+1F389 or a Han character of a
// supplementary plane is drawn, but missing from the text that is searched,
// copied or extracted. The writer numbers a typeface's glyphs in the order it
// first draws them, so the glyphs it left without a character are, in order,
// the supplementary characters that the document first drew with it; this
// adds them to that typeface's map.

#include <QByteArray>
#include <QString>
#include <vector>

namespace korax {

struct FaceCharacters {
    QString postscript_name;           // the typeface's, as the document's fonts name it
    std::vector<char32_t> characters;  // beyond U+FFFF, in the order first drawn, each once
};

// `pdf` as Qt's writer wrote it, with those characters in its text. A typeface
// whose glyphs without a character do not match its characters in number, or a
// document not laid out as the writer lays it out, is left as it is.
QByteArray with_supplementary_text(const QByteArray& pdf, const std::vector<FaceCharacters>& faces);

}  // namespace korax
