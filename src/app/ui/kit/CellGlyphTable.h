// CellGlyphTable: the glyphs of printable ASCII in one raw font, for text placed cell by cell on a monospaced
// grid: each character's glyph, whether it is one cell wide, and whether it draws anything at all. Made once
// per font engine and cell width, so painting a line looks nothing up in the font. Main thread only.
//   table.use(QRawFont::fromFont(font), cellWidth);
//   if (table.appendRun(u"make all", indexes, positions)) painter.drawGlyphRun(origin, run);
#pragma once

#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringView>

#include <array>
#include <cstdint>

namespace pallinor {

class CellGlyphTable {
public:
    // Makes the table anew when `font` has another engine or the cell another width than before.
    void use(const QRawFont& font, double cellWidth);
    const QRawFont& font() const { return font_; }

    // The glyphs of `text` and their places from its first cell, leaving out those that draw nothing (a space).
    // False, with nothing appended, when a character is not printable ASCII or its glyph is missing or other
    // than one cell wide: such text is left to the text engine.
    bool appendRun(QStringView text, QList<quint32>& indexes, QList<QPointF>& positions) const;

private:
    static constexpr char16_t first = 0x20;
    static constexpr char16_t last = 0x7E;
    enum class Kind : std::uint8_t { offGrid, blank, drawn };
    struct Entry {
        quint32 index = 0;
        Kind kind = Kind::offGrid;
    };

    QRawFont font_;
    double cellWidth_ = 0;
    std::array<Entry, last - first + 1> entries_{};
};

} // namespace pallinor
