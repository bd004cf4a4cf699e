#pragma once
// The Prompter that shows Qt's message boxes, input box and file choosers.

#include "platform/Prompter.h"

class DialogPrompter : public Prompter {
public:
    ModalResult Message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                        MsgButton defaultButton) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override;
    bool TrustCertificate(const CertificateDetails &details) override;

protected:
    QString RunOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QStringList RunOpenFiles(const QString &caption, const QString &folder, const QString &filter) override;
    QString RunSaveFile(const QString &caption, const QString &folder, const QString &filter,
                        const QString &defaultName) override;
    QString RunChooseFolder(const QString &caption, const QString &folder) override;
};
