#pragma once
// The Prompter that shows Qt's message boxes, input box and file choosers.

#include "platform/Prompter.h"

class DialogPrompter : public Prompter {
public:
    ModalResult Message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                        MsgButton defaultButton) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString OpenFile(const QString &caption, const QString &initialFolder, const QString &filter) override;
    QStringList OpenFiles(const QString &caption, const QString &initialFolder, const QString &filter) override;
    QString SaveFile(const QString &caption, const QString &initialFolder, const QString &filter,
                     const QString &defaultName) override;
    QString ChooseFolder(const QString &caption, const QString &initialFolder) override;
    bool TrustCertificate(const CertificateDetails &details) override;
};
