#include "respond/ui/CharsetMenu.h"
#include "platform/Hourglass.h"
#include "platform/Text.h"
#include "settings/MainServices.h"
#include "shared/GeneralRoutines.h"
#include <QAction>
#include <QMenu>

void BuildCharsetMenu(QMenu *Submenu, const QString &CurrentCharset, const CharsetClickHandler &OnClick, QObject *Owner)
{
    if (!Submenu)
        return;
    Hourglass hourglass = ShowHourglass();
    Submenu->clear();
    QStringList lines;
    QString text;
    if (ReadProgramFile(QStringLiteral("charsets.ddt"), text))
        lines = SplitLines(text);
    else
        lines = QStringList{QStringLiteral("Default#")};
    for (const QString &line : lines) {
        if (line == QLatin1String("-")) {
            Submenu->addSeparator();
            continue;
        }
        if (line.isEmpty())
            continue;
        const QString caption = TextBefore(line, QStringLiteral("#"), false);
        const QString charset = TextAfter(line, QStringLiteral("#"), false);
        const bool ticked = !charset.isEmpty()
                                ? charset == CurrentCharset
                                : (CurrentCharset.isEmpty() || SameText(CurrentCharset, QStringLiteral("UNICODE")));
        if (caption.isEmpty())
            continue;
        QAction *item = Submenu->addAction(caption);
        item->setStatusTip(charset);
        item->setData(charset);
        item->setCheckable(true);
        item->setChecked(ticked);
        item->setEnabled(true);
        if (OnClick)
            QObject::connect(item, &QAction::triggered, Owner ? Owner : Submenu, [item, OnClick] { OnClick(item); });
    }
}

