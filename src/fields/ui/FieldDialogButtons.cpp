#include "fields/ui/FieldDialogButtons.h"

#include "settings/MainServices.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>

QHBoxLayout *MakeOkCancelHelpRow(QWidget *dialog, const QString &helpTopic, GlyphButton *&ok, GlyphButton *&cancel,
                                 GlyphButton *&help)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    ok = new GlyphButton(GlyphButton::bkOK, dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel = new GlyphButton(GlyphButton::bkCancel, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    help = new GlyphButton(GlyphButton::bkHelp, dialog);
    help->setObjectName(QStringLiteral("btnHelp"));
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    const QString topic = helpTopic;
    QObject::connect(help, &QPushButton::clicked, dialog, [topic] { ShowHelpTopic(topic); });
    return row;
}
