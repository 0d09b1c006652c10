#pragma once
// Pages made in the test: small pages that cost Qt's text layout far more
// than their characters (a view laying one out in the test's own process
// would crash it or hold it for minutes), and ordinary pages that lay out.
#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <QString>
#include <QStringList>

// The pages a view must refuse: each passes the character bound.
inline QStringList CraftedPageKinds()
{
    return {QStringLiteral("5,000 nested tables"),       QStringLiteral("1,000 nested tables"),
            QStringLiteral("100,000 one-pixel GIFs"),    QStringLiteral("50,000 nested divs"),
            QStringLiteral("20,000 nested lists"),       QStringLiteral("1.9 MB of long words at 400 px")};
}

namespace crafted_pages_detail {

inline QByteArray Nested(const QByteArray& open, const QByteArray& close, int depth)
{
    return "<html><body>" + open.repeated(depth) + "x" + close.repeated(depth) + "</body></html>";
}

// A one-pixel GIF of its own colour (`n` tells it from the others).
inline QByteArray OnePixelGif(quint32 n)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += char(n & 0xff);
    gif += char((n >> 8) & 0xff);
    gif += char((n >> 16) & 0xff);
    gif += QByteArray("\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 19);
    return gif;
}

inline QByteArray SmallPng(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace crafted_pages_detail

// The page of a kind: one of CraftedPageKinds(), "newsletter" (a shop's
// newsletter: a head, a grid of products in tables three levels deep, small
// pictures in data addresses, a foot) or "tables six levels deep".
inline QByteArray CraftedPage(const QString& kind)
{
    using namespace crafted_pages_detail;
    if (kind == QLatin1String("5,000 nested tables"))
        return Nested("<table><tr><td>", "</td></tr></table>", 5000);
    if (kind == QLatin1String("1,000 nested tables"))
        return Nested("<table><tr><td>", "</td></tr></table>", 1000);
    if (kind == QLatin1String("50,000 nested divs"))
        return Nested("<div>", "</div>", 50000);
    if (kind == QLatin1String("20,000 nested lists"))
        return Nested("<ul><li>", "</li></ul>", 20000);
    if (kind == QLatin1String("100,000 one-pixel GIFs")) {
        QByteArray page("<html><body><p>");
        for (quint32 i = 0; i < 100000; ++i)
            page += "<img src=\"data:image/gif;base64," + OnePixelGif(i).toBase64() + "\">";
        return page + "</p></body></html>";
    }
    if (kind == QLatin1String("1.9 MB of long words at 400 px")) {
        const QByteArray word(9999, 'w');
        QByteArray words = word;
        while (words.size() < 1900 * 1000)
            words += ' ' + word;
        return "<html><body><p style=\"font-size:400px\">" + words + "</p></body></html>";
    }
    if (kind == QLatin1String("tables six levels deep")) {
        QByteArray page("<html><body>");
        for (int level = 1; level <= 6; ++level)
            page += "<table border=\"1\" cellpadding=\"4\"><tr><td>Level " + QByteArray::number(level) + "</td><td>";
        page += "Garden chair, teak";
        for (int level = 1; level <= 6; ++level)
            page += "</td></tr></table>";
        return page + "</body></html>";
    }
    if (kind == QLatin1String("newsletter")) {
        const QByteArray logo = "data:image/png;base64," + SmallPng(160, 40, qRgb(30, 90, 160)).toBase64();
        const QByteArray photo = "data:image/png;base64," + SmallPng(120, 90, qRgb(200, 160, 60)).toBase64();
        QByteArray page(
            "<html><head><style>body { font-family: sans-serif; } h1 { color: #1e5aa0; } "
            ".price { color: #b00; font-weight: bold; }</style></head><body>"
            "<table width=\"100%\" cellpadding=\"6\"><tr><td><img src=\"" + logo + "\" width=\"160\" height=\"40\"></td>"
            "<td align=\"right\">Spring 2026 &middot; <a href=\"https://example.com/shop\">Visit the shop</a></td></tr></table>"
            "<h1>Our new garden range</h1><p>Dear customer, the season starts: here is what is new.</p>"
            "<table width=\"100%\" cellspacing=\"8\">");
        for (int row = 0; row < 6; ++row) {
            page += "<tr>";
            for (int column = 0; column < 3; ++column) {
                const QByteArray n = QByteArray::number(row * 3 + column + 1);
                page += "<td valign=\"top\"><table border=\"0\" cellpadding=\"2\"><tr><td><img src=\"" + photo
                        + "\" width=\"120\" height=\"90\"></td></tr><tr><td><b>Garden chair " + n
                        + "</b><br>Teak, oiled, folds flat.<table><tr><td>Price</td><td class=\"price\">" + n
                        + "9.90 EUR</td></tr></table></td></tr></table></td>";
            }
            page += "</tr>";
        }
        page += "</table><hr><p><small>You receive this letter because you asked for it. "
                "<a href=\"https://example.com/unsubscribe\">Unsubscribe</a>.</small></p></body></html>";
        return page;
    }
    return QByteArray();
}
