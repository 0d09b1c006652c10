/*
 * Supplies the primary screen's size, colour depth and dpi, and turns dpi into twips per pixel.
 * GetScreenMetrics starts from fixed values and replaces them only with positive ones from Qt.
 */
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zk {

int ScreenMetrics::twipsPerPixelX() const
{
    // Rounded to the nearest whole twip: 1440 / 110 dpi is 13.09, so 13.
    return dotsPerInch > 0 ? int(std::lround(1440.0 / dotsPerInch)) : 15;
}

int ScreenMetrics::twipsPerPixelY() const
{
    return twipsPerPixelX();
}

ScreenMetrics GetScreenMetrics()
{
    ScreenMetrics m;
    m.width = 1024;
    m.height = 768;
    m.bitsPerPixel = 24;
    // A console application, or none yet, has no primary screen to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return m;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QSize size = s->size();
        if (size.width() > 0 && size.height() > 0) {
            m.width = size.width();
            m.height = size.height();
        }
        if (s->depth() > 0)
            m.bitsPerPixel = s->depth();
        if (s->logicalDotsPerInch() > 0)
            m.dotsPerInch = s->logicalDotsPerInch();
    }
    return m;
}

}  // namespace zk
