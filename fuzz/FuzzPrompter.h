#pragma once
// The prompter of the fuzz targets: no window ever opens. A question is
// answered Yes where Yes is offered, so that reading goes on as far as it
// can; every other box gets OK and every chooser is cancelled.
#include "platform/Prompter.h"

class FuzzPrompter : public Prompter {
public:
    ModalResult Message(const QString &, MsgKind, MsgButtons buttons, const QString &, MsgButton) override
    {
        return (buttons & mbYes) ? mrYes : mrOK;
    }
    bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
    bool TrustCertificate(const CertificateDetails &) override { return false; }

protected:
    QString RunOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList RunOpenFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString RunSaveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    QString RunChooseFolder(const QString &, const QString &) override { return {}; }
};
