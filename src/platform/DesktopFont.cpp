#include "platform/DesktopFont.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <cmath>

int DesktopFontPointSize()
{
    const QFont font = QGuiApplication::font();
    if (font.pointSize() > 0)
        return font.pointSize();
    if (font.pointSizeF() > 0)
        return int(std::lround(font.pointSizeF()));
    if (font.pixelSize() > 0)
        return int(std::lround(font.pixelSize() * 72.0 / 96.0));
    return 10;
}

QString DesktopFontFamily() { return QFontInfo(QGuiApplication::font()).family(); }
