// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/supplementary_text.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <optional>

namespace korax {
namespace {

// Gives glyphs that lack a character one, by editing the bytes of a finished PDF. The
// cross-reference table at the end is read first, then for each typeface the chain of objects from
// its font to its ToUnicode map is followed, and a replacement for that map object is built.
// Replacements are kept as ranges of the old document until all faces are done, then spliced in,
// and the table and startxref are rewritten to match the shifted bytes. A step that finds
// something unexpected gives nothing, and with no replacement left the input is returned as it
// came.
constexpr qsizetype XREF_ENTRY = 20;       // "0000012345 00000 n \n"
constexpr std::size_t BFCHAR_BLOCK = 100;  // the most entries a block may hold

// The objects' offsets from the cross-reference table at the end.
struct Xref {
    qsizetype table = 0;  // where "xref" stands
    qsizetype first_entry = 0;
    std::vector<qsizetype> offsets;  // by object number; 0 for object 0
};

std::optional<Xref> read_xref(const QByteArray& pdf) {
    static const QRegularExpression start(QStringLiteral("startxref\\n(\\d+) ?\\n%%EOF\\n?$"));
    // The fixed text around the number takes 18 bytes, so 64 leave ample room for the offset.
    // Latin-1 turns one byte into one character, so match lengths here and below are byte counts.
    const qsizetype tail_from = std::max<qsizetype>(0, pdf.size() - 64);
    const QRegularExpressionMatch tail = start.match(QString::fromLatin1(pdf.sliced(tail_from)));
    if (!tail.hasMatch()) return std::nullopt;
    Xref xref;
    xref.table = tail.captured(1).toLongLong();
    static const QRegularExpression head(QStringLiteral("^xref\\n0 (\\d+)\\n"));
    // toLongLong() gives 0 for a number too large for it, which this refuses as well.
    if (xref.table <= 0 || xref.table >= pdf.size()) return std::nullopt;
    const QRegularExpressionMatch h = head.match(
        QString::fromLatin1(pdf.sliced(xref.table, std::min<qsizetype>(32, pdf.size() - xref.table))));
    if (!h.hasMatch()) return std::nullopt;
    const qsizetype count = h.captured(1).toLongLong();
    // After "xref\n0 12\n", which is 10 bytes long, the first entry stands at table + 10.
    xref.first_entry = xref.table + h.capturedLength(0);
    if (xref.first_entry + count * XREF_ENTRY > pdf.size()) return std::nullopt;
    // The first ten bytes of an entry are its offset: "0000012345 00000 n \n" gives 12345.
    for (qsizetype i = 0; i < count; ++i)
        xref.offsets.push_back(i == 0 ? 0 : pdf.sliced(xref.first_entry + i * XREF_ENTRY, 10).toLongLong());
    return xref;
}

// An object's text from its "N 0 obj" to its "endobj".
struct Object {
    // `end` lies just past the newline after "endobj", so begin..end can be replaced as a whole.
    qsizetype begin = 0, end = 0;
    QByteArray text;
};

// The offset must lead to the header of that very object number. A table that disagrees with the
// body thus gives nothing instead of some other object.
std::optional<Object> object(const QByteArray& pdf, const Xref& xref, qsizetype number) {
    if (number <= 0 || number >= static_cast<qsizetype>(xref.offsets.size())) return std::nullopt;
    const qsizetype begin = xref.offsets[static_cast<std::size_t>(number)];
    if (!pdf.sliced(begin).startsWith(QByteArray::number(number) + " 0 obj\n")) return std::nullopt;
    const qsizetype end = pdf.indexOf("endobj\n", begin);
    if (end < 0) return std::nullopt;
    return Object{begin, end + 7, pdf.sliced(begin, end + 7 - begin)};
}

// The key is escaped because it may hold a bracket: "/DescendantFonts [" followed by "12 0 R"
// gives 12.
std::optional<qsizetype> reference(const QByteArray& text, const char* key) {
    const QRegularExpression ref(QRegularExpression::escape(QString::fromLatin1(key)) +
                                 QStringLiteral("\\s*(\\d+) 0 R"));
    const QRegularExpressionMatch m = ref.match(QString::fromLatin1(text));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

// A stream object's data: "<< ... /Length L ... >>\nstream\n" then L bytes.
std::optional<QByteArray> stream_data(const Object& o) {
    static const QRegularExpression length(QStringLiteral("/Length (\\d+)\\s"));
    const QRegularExpressionMatch m = length.match(QString::fromLatin1(o.text));
    const qsizetype at = o.text.indexOf(">>\nstream\n");
    if (!m.hasMatch() || at < 0) return std::nullopt;
    // 10 is the length of ">>\nstream\n".
    const qsizetype from = at + 10, size = m.captured(1).toLongLong();
    // The data may hold "endobj\n" by chance, where object() would have cut the text; a length
    // reaching past the cut gives nothing.
    if (from + size > o.text.size()) return std::nullopt;
    return o.text.sliced(from, size);
}

// The CIDs that a ToUnicode map of Qt's writer maps: ranges "<a> <b> <u>" and
// "<a> <b> [<u> ...]".
std::vector<bool> mapped_cids(const QByteArray& cmap, std::size_t glyphs) {
    std::vector<bool> mapped(glyphs, false);
    // Only the two ends of a range matter here, so both forms match. The space demanded after the
    // second number keeps out a line such as "<0000> <FFFF>" that ends there, which would mark
    // every glyph as mapped.
    static const QRegularExpression range(QStringLiteral("^<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> "),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(cmap);
    for (auto it = range.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::size_t first = m.captured(1).toULong(nullptr, 16),
                          last = m.captured(2).toULong(nullptr, 16);
        // "<0003> <0005> " marks 3, 4 and 5; the bound by `glyphs` keeps a wider range inside the
        // vector.
        for (std::size_t c = first; c <= last && c < glyphs; ++c) mapped[c] = true;
    }
    return mapped;
}

QByteArray hex4(unsigned v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); }

// The character as a surrogate pair; it must lie beyond U+FFFF, or the subtraction wraps. U+1F389
// leaves 0xF389, whose upper bits 0x3C give D83C and whose lower ten bits 0x389 give DF89:
// "D83CDF89".
QByteArray utf16_hex(char32_t c) {
    const unsigned v = static_cast<unsigned>(c) - 0x10000;
    return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

struct Edit {
    qsizetype begin = 0, end = 0;  // the bytes replaced
    QByteArray text;
};

// The ToUnicode object of the font named `name` with its unmapped glyphs
// mapped to `characters`; none when the document does not match.
std::optional<Edit> mapping_edit(const QByteArray& pdf, const Xref& xref, const QByteArray& name,
                                 const std::vector<char32_t>& characters) {
    std::optional<Object> type0;
    for (std::size_t n = 1; n < xref.offsets.size(); ++n) {
        const qsizetype at = xref.offsets[n];
        // The newline after the name makes the match exact: a font "Sans" is not taken for
        // "Sans-Bold".
        const QByteArray head = QByteArray::number(static_cast<qsizetype>(n)) +
                                " 0 obj\n<< /Type /Font\n/Subtype /Type0\n/BaseFont /" + name + "\n";
        if (!QByteArrayView(pdf).sliced(at).startsWith(head)) continue;
        if (type0) return std::nullopt;  // two fonts of that name
        type0 = object(pdf, xref, static_cast<qsizetype>(n));
    }
    if (!type0) return std::nullopt;
    // Two ways lead on from the font: through the CID font and its descriptor to the CID set,
    // which tells how many glyphs there are, and directly to the map, which tells which of them
    // have a character.
    const std::optional<qsizetype> cid_ref = reference(type0->text, "/DescendantFonts [");
    const std::optional<qsizetype> map_ref = reference(type0->text, "/ToUnicode");
    if (!cid_ref || !map_ref) return std::nullopt;
    const std::optional<Object> cid_font = object(pdf, xref, *cid_ref);
    if (!cid_font) return std::nullopt;
    const std::optional<qsizetype> descriptor_ref = reference(cid_font->text, "/FontDescriptor");
    const std::optional<Object> descriptor =
        descriptor_ref ? object(pdf, xref, *descriptor_ref) : std::nullopt;
    const std::optional<qsizetype> cid_set_ref =
        descriptor ? reference(descriptor->text, "/CIDSet") : std::nullopt;
    const std::optional<Object> cid_set = cid_set_ref ? object(pdf, xref, *cid_set_ref) : std::nullopt;
    const std::optional<QByteArray> bits = cid_set ? stream_data(*cid_set) : std::nullopt;
    const std::optional<Object> map = object(pdf, xref, *map_ref);
    const std::optional<QByteArray> cmap = map ? stream_data(*map) : std::nullopt;
    // A missing link above passes its emptiness on, so this one test covers both chains.
    if (!bits || !cmap) return std::nullopt;

    std::size_t glyphs = 0;  // the CID set marks CIDs 0..glyphs-1
    // Bytes FF E0 have 8 + 3 bits set: 11 glyphs, CIDs 0 to 10.
    for (const char byte : *bits)
        glyphs += static_cast<std::size_t>(std::popcount(static_cast<unsigned char>(byte)));
    const std::vector<bool> mapped = mapped_cids(*cmap, glyphs);
    std::vector<unsigned> unmapped;
    // CID 0 is the glyph for a missing character and stands for none, so it is not counted as
    // unmapped.
    for (std::size_t c = 1; c < glyphs; ++c)
        if (!mapped[c]) unmapped.push_back(static_cast<unsigned>(c));
    // Pairing goes by position alone, so it holds only when the numbers agree. With 6 glyphs of
    // which 1, 2 and 4 are mapped, exactly two characters must be given: the first goes to CID 3,
    // the second to CID 5.
    if (unmapped.size() != characters.size()) return std::nullopt;

    QByteArray entries;
    // 250 glyphs make blocks of 100, 100 and 50.
    for (std::size_t i = 0; i < unmapped.size(); i += BFCHAR_BLOCK) {
        const std::size_t n = std::min(BFCHAR_BLOCK, unmapped.size() - i);
        entries += QByteArray::number(static_cast<qsizetype>(n)) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k)
            entries += '<' + hex4(unmapped[k]) + "> <" + utf16_hex(characters[k]) + ">\n";
        entries += "endbfchar\n";
    }
    // The new blocks must stand before "endcmap", where the map's definitions end.
    const qsizetype end_cmap = cmap->indexOf("endcmap\n");
    if (end_cmap < 0) return std::nullopt;
    QByteArray new_cmap = *cmap;
    new_cmap.insert(end_cmap, entries);
    // The object keeps its number, so the font's reference to it still holds. /Length counts the
    // map without the newline before "endstream".
    return Edit{map->begin, map->end,
                QByteArray::number(*map_ref) + " 0 obj\n<< /Length " + QByteArray::number(new_cmap.size()) +
                    " >>\nstream\n" + new_cmap + "\nendstream\nendobj\n"};
}

}  // namespace

QByteArray with_supplementary_text(const QByteArray& pdf, const std::vector<FaceCharacters>& faces) {
    if (faces.empty()) return pdf;
    const std::optional<Xref> xref = read_xref(pdf);
    if (!xref) return pdf;
    std::vector<Edit> edits;
    for (const FaceCharacters& face : faces) {
        // A space would end a PDF name, so the document's names are compared with underscores in
        // their place.
        QByteArray name = face.postscript_name.toLatin1();
        name.replace(' ', '_');
        // A face without an edit is passed over alone; the others still get theirs.
        if (std::optional<Edit> edit = mapping_edit(pdf, *xref, name, face.characters))
            edits.push_back(std::move(*edit));
    }
    if (edits.empty()) return pdf;
    // The copying below goes forward through the document once and needs the edits in that order.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    // Where a byte of the old document lies in the new one.
    const auto moved = [&](qsizetype at) {
        qsizetype shift = 0;
        for (const Edit& e : edits)
            if (e.begin < at) shift += e.text.size() - (e.end - e.begin);
        return at + shift;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype from = 0;
    for (const Edit& e : edits) {
        out += pdf.sliced(from, e.begin - from);
        out += e.text;
        from = e.end;
    }
    // The table: object 0's entry as it is, the others moved, then the trailer
    // with the table's new place.
    out += pdf.sliced(from, xref->first_entry + XREF_ENTRY - from);
    // Ten digits and ten more bytes keep an entry at 20, so the table keeps its length and the
    // trailer can follow unchanged.
    for (std::size_t n = 1; n < xref->offsets.size(); ++n)
        out += QByteArray::number(moved(xref->offsets[n])).rightJustified(10, '0') + " 00000 n \n";
    const qsizetype trailer = xref->first_entry + static_cast<qsizetype>(xref->offsets.size()) * XREF_ENTRY;
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    // Also true when "startxref" is not found (-1); what was built so far is then dropped.
    if (start < trailer) return pdf;
    out += pdf.sliced(trailer, start - trailer);
    out += "startxref\n" + QByteArray::number(moved(xref->table)) + " \n%%EOF\n";
    return out;
}

}  // namespace korax
