#include "platform/Hourglass.h"
#include <QCursor>
#include <QGuiApplication>

HourglassHandler::HourglassHandler()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

HourglassHandler::~HourglassHandler()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

Hourglass ShowHourglass() { return std::make_shared<HourglassHandler>(); }
