#pragma once
#include "ScopedService.h"
#include "platform/Prompter.h"
#include <QQueue>
#include <QVariant>

// A Prompter for tests: records every call and returns scripted answers in order.
// With no scripted answer left, a message box answers its first button (OK, Yes
// ... in MsgButton order), an input box is cancelled, a chooser returns empty
// and a certificate is not trusted (answer(mrYes) trusts it).
class ScriptedPrompter : public Prompter {
public:
    struct Call {
        QString what;     // "message", "input", "open", "openmany", "save", "folder", "certificate"
        QString text;     // message text or prompt
        QString caption;
        MsgKind kind = MsgKind::Custom;
        MsgButtons buttons = 0;
        QString folder;   // where a file or folder chooser starts
        QString filter;   // the file types a file chooser offers
        MsgButton defaultButton = MsgButton(0);   // a message box's, 0 for its first button
    };

    // The program's prompter while it lives (the previous one comes back).
    ScriptedPrompter();

    // Queue answers.
    void answer(ModalResult r) { m_answers.enqueue(QVariant::fromValue(static_cast<uint>(r))); }
    void answerText(const QString &s) { m_answers.enqueue(QVariant(s)); }
    void answerCancel() { m_answers.enqueue(QVariant()); }
    void answerFiles(const QStringList &files) { m_answers.enqueue(QVariant(files)); }

    const QList<Call> &calls() const { return m_calls; }
    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    int pendingAnswers() const { return m_answers.size(); }
    void clear()
    {
        m_calls.clear();
        m_answers.clear();
        m_certificates.clear();
    }

    ModalResult Message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                        MsgButton defaultButton) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override;
    bool TrustCertificate(const CertificateDetails &details) override;
    // The certificates shown, in order.
    const QList<CertificateDetails> &certificates() const { return m_certificates; }

protected:
    // A chooser's Call::folder is where the real one would start: the
    // Prompter's own choice where the caller names no folder.
    QString RunOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QStringList RunOpenFiles(const QString &caption, const QString &folder, const QString &filter) override;
    QString RunSaveFile(const QString &caption, const QString &folder, const QString &filter,
                        const QString &defaultName) override;
    QString RunChooseFolder(const QString &caption, const QString &folder) override;

private:
    QVariant take();
    QString takePath(const QString &what, const QString &caption, const QString &folder,
                     const QString &filter = QString());
    QList<Call> m_calls;
    QList<CertificateDetails> m_certificates;
    QQueue<QVariant> m_answers;
    ScopedService<Prompter> m_scope;
};
