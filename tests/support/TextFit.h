#pragma once
// Whether shown texts fit their controls, measured in the controls' own fonts
// (whatever fonts the machine has): the exact advance of the text, rounded up,
// and the ink of its glyphs (an overhanging last stroke counts).
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStringList>
#include <QWidget>

#include <cmath>

// The width a one-line text takes in `font`.
inline int TextFitWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(text);
    const double ink = metrics.boundingRect(text).right();
    return int(std::ceil(std::max(advance, ink)));
}

// The width from the text's origin to the last column its glyphs colour when
// drawn in `font` with `flags` as a label draws it (antialiased edges
// included). It can reach past what the font's metrics tell: an access key's
// underline, for one, breaks the kerning of its letter with the next one.
inline int RenderedInkWidth(const QFont& font, const QString& text, int flags = 0)
{
    const QFontMetrics metrics(font);
    const int pad = metrics.height();
    QImage image(metrics.horizontalAdvance(text) + 3 * pad, 3 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(pad, pad, image.width() - pad, pad), Qt::AlignLeft | Qt::AlignTop | flags, text);
    painter.end();
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) != 0)
                return x + 1 - pad;
    return 0;
}

// The labels under `root` (shown ones) whose text, or for a word-wrapped
// label one of its words, is wider than the label's room; as "name: text".
inline QStringList LabelsCutOff(QWidget* root)
{
    QStringList cut;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(root) || l->text().trimmed().isEmpty() || Qt::mightBeRichText(l->text()))
            continue;
        QString text = l->text();
        if (l->buddy()) {   // the access key's "&" is not drawn
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            text.remove(QLatin1Char('&'));
            text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        }
        const int room = l->contentsRect().width() - 2 * l->margin();
        const QStringList parts = l->wordWrap()
                                      ? text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                      : text.split(QLatin1Char('\n'));
        for (const QString& part : parts)
            if (TextFitWidth(l->font(), part) > room) {
                cut << QStringLiteral("%1: %2 (needs %3 pixels, has %4)")
                           .arg(l->objectName(), text)
                           .arg(TextFitWidth(l->font(), part))
                           .arg(room);
                break;
            }
    }
    return cut;
}

// The width of the box's text area.
inline int BoxTextRoom(const QLineEdit* box)
{
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    return box->width() - 2 * frame - m.left() - m.right() - 4;   // 2-pixel inner margin each side
}

// True when `characters` wide characters ("X") fit the box's text area.
inline bool BoxShowsCharacters(const QLineEdit* box, int characters)
{
    return TextFitWidth(box->font(), QString(characters, QLatin1Char('X'))) <= BoxTextRoom(box);
}

// True when `text` fits the box's text area whole.
inline bool BoxShowsText(const QLineEdit* box, const QString& text)
{
    return TextFitWidth(box->font(), text) <= BoxTextRoom(box);
}
