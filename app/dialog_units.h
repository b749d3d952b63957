#pragma once
// Dialog units: the layouts of our dialogs are given in them, so the dialogs grow
// with their font. A horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its height.

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <algorithm>

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        m_nBaseX = std::max(1, (metrics.horizontalAdvance(QStringLiteral(
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
                                + 26) / 52);
        m_nBaseY = std::max(1, metrics.height());
    }

    // Widens the horizontal unit until strText, in font, fits nWidthUnits less
    // nMarginPixels (a radio button's indicator, say): a layout given in units for a
    // narrower font must not cut its texts, so the whole dialog grows instead.
    void FitText(const QFont& font, const QString& strText, int nWidthUnits, int nMarginPixels = 0)
    {
        const int nNeeded = QFontMetrics(font).horizontalAdvance(strText) + nMarginPixels;
        while (nWidthUnits > 0 && X(nWidthUnits) < nNeeded)
            ++m_nBaseX;
    }

    [[nodiscard]] int X(int nUnits) const { return nUnits * m_nBaseX / 4; }
    [[nodiscard]] int Y(int nUnits) const { return nUnits * m_nBaseY / 8; }
    [[nodiscard]] QRect Rect(int nX, int nY, int nWidth, int nHeight) const
    {
        return {X(nX), Y(nY), X(nWidth), Y(nHeight)};
    }

private:
    int m_nBaseX = 6;
    int m_nBaseY = 13;
};
