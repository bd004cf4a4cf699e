#include "fields/ui/FieldDialogButtons.h"

#include "settings/MainServices.h"
#include "shared/ui/scBitBtn.h"

#include <QHBoxLayout>

QHBoxLayout *MakeOkCancelHelpRow(QWidget *dialog, const QString &helpTopic, TsitBitBtn *&ok, TsitBitBtn *&cancel,
                                 TsitBitBtn *&help)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    ok = new TsitBitBtn(TsitBitBtn::bkOK, dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel = new TsitBitBtn(TsitBitBtn::bkCancel, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    help = new TsitBitBtn(TsitBitBtn::bkHelp, dialog);
    help->setObjectName(QStringLiteral("btnHelp"));
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    const QString topic = helpTopic;
    QObject::connect(help, &QPushButton::clicked, dialog, [topic] { ShowHelpTopic(topic); });
    return row;
}
