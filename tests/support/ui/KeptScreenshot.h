#pragma once
// A picture a test draws of a window, kept for a look only when asked: with
// VR_SCREENSHOTS set, as Name.png in that folder; otherwise it is dropped.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline void KeepScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("VR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The widget is drawn only when its picture is kept.
inline void KeepScreenshot(QWidget *widget, const QString &name)
{
    if (!qEnvironmentVariableIsEmpty("VR_SCREENSHOTS"))
        KeepScreenshot(widget->grab().toImage(), name);
}
