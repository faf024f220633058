/*
 * Sorts each printable ASCII character once per font and cell width into off the grid, blank or
 * drawn, and then answers runs of text from that array alone. use() must come before appendRun:
 * until it has been given a valid font, every entry is off the grid and any run that is not empty
 * is refused.
 */
#include "app/ui/kit/CellGlyphTable.h"

#include <QImage>
#include <QPainterPath>
#include <QString>

#include <algorithm>

namespace pallinor {

namespace {

// A glyph with no outline and no pixel in its alpha map (a space) leaves every pixel as it was.
bool drawsNothing(const QRawFont& font, quint32 index) {
    if (!font.pathForGlyph(index).isEmpty()) {
        return false;
    }
    const QImage map = font.alphaMapForGlyph(index, QRawFont::PixelAntialiasing);
    if (map.isNull()) {
        return true;
    }
    // Both formats hold one byte per pixel, which the scan below relies on. A map in another
    // format is not examined, and its glyph counts as drawn: that costs a needless draw but never
    // loses a visible glyph.
    if (map.format() != QImage::Format_Indexed8 && map.format() != QImage::Format_Alpha8) {
        return false;
    }
    for (int y = 0; y < map.height(); ++y) {
        const uchar* row = map.constScanLine(y);
        if (std::any_of(row, row + map.width(), [](uchar opacity) { return opacity != 0; })) {
            return false;
        }
    }
    return true;
}

} // namespace

void CellGlyphTable::use(const QRawFont& font, double cellWidth) {
    if (font == font_ && cellWidth == cellWidth_) {
        return;
    }
    font_ = font;
    cellWidth_ = cellWidth;
    entries_.fill({});
    if (!font.isValid()) {
        return;
    }
    QString characters;
    for (char16_t c = first; c <= last; ++c) {
        characters.append(QChar(c));
    }
    const QList<quint32> indexes = font.glyphIndexesForString(characters);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
    for (qsizetype k = 0; k < indexes.size() && k < advances.size(); ++k) {
        // Index 0 is the font's missing glyph. The width is compared exactly, because a small
        // difference would add up along the line; skipped characters keep the offGrid entry set by
        // the fill above.
        if (indexes[k] == 0 || advances[k].x() != cellWidth) {
            continue;
        }
        entries_[static_cast<std::size_t>(k)] = {indexes[k],
                                                 drawsNothing(font, indexes[k]) ? Kind::blank : Kind::drawn};
    }
}

bool CellGlyphTable::appendRun(QStringView text, QList<quint32>& indexes, QList<QPointF>& positions) const {
    const auto placed = [this](QChar c) {
        return c.unicode() >= first && c.unicode() <= last && entries_[c.unicode() - first].kind != Kind::offGrid;
    };
    // The whole run is checked before either list is touched, so a refusal leaves both as they
    // were.
    if (!std::all_of(text.begin(), text.end(), placed)) {
        return false;
    }
    // Written in place: appending glyph by glyph costs more than the lookups.
    const qsizetype start = indexes.size();
    // Both lists must come in with the same length, as one start serves both. They grow by the
    // full text and are trimmed to what was written: "a b" adds three places and keeps two, at 0
    // and at twice the cell width, since k counts the blank cell too.
    indexes.resize(start + text.size());
    positions.resize(start + text.size());
    quint32* index = indexes.data() + start;
    QPointF* position = positions.data() + start;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const Entry& entry = entries_[text[k].unicode() - first];
        if (entry.kind == Kind::drawn) {
            *index++ = entry.index;
            *position++ = QPointF(static_cast<double>(k) * cellWidth_, 0);
        }
    }
    indexes.resize(index - indexes.data());
    positions.resize(position - positions.data());
    return true;
}

} // namespace pallinor
