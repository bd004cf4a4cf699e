#include "platform/FormatSettings.h"
#include "platform/VandorApplication.h"
#include <QMainWindow>

int main(int argc, char **argv)
{
    VandorApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandor Relay"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vandor Relay"));
    SetGlobalFormatSettings(FormatSettings::FromSystemLocale());

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmmain"));
    window.setWindowTitle(QStringLiteral("Vandor Relay"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
