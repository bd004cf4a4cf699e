#include "fields/ui/FieldDialogButtons.h"

#include "settings/MainServices.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>

QHBoxLayout *MakeOkCancelHelpRow(QWidget *dialog, const QString &helpTopic, GlyphButton *&ok, GlyphButton *&cancel,
                                 GlyphButton *&help)
{
    QHBoxLayout *row = OkCancelButtons(dialog, ok, cancel);
    help = new GlyphButton(GlyphButton::bkHelp, dialog);
    help->setObjectName(QStringLiteral("btnHelp"));
    row->addWidget(help);
    const QString topic = helpTopic;
    QObject::connect(help, &QPushButton::clicked, dialog, [topic] { ShowHelpTopic(topic); });
    return row;
}
