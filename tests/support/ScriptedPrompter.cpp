/*
 * Answers the program's message boxes, input boxes, file choosers and certificate prompts without
 * showing a window. A call is recorded first and then answered from one queue that all kinds of
 * call share, so a test must queue its answers in the order the program will ask. In that queue an
 * invalid QVariant stands for a cancel.
 */
#include "ScriptedPrompter.h"

ScriptedPrompter::ScriptedPrompter() : m_scope(&ProgramServices::prompter, this) {}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Call &c : m_calls)
        if (c.what == QLatin1String("message"))
            out << c.text;
    return out;
}

// An empty queue and a queued cancel both give an invalid QVariant; a caller that must tell them
// apart has to look at the queue first.
QVariant ScriptedPrompter::take() { return m_answers.isEmpty() ? QVariant() : m_answers.dequeue(); }

ModalResult ScriptedPrompter::Message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                                      MsgButton defaultButton)
{
    m_calls.append({QStringLiteral("message"), text, caption, kind, buttons, QString(), QString(), defaultButton});
    // A queued cancel gives mrCancel even when the box has no Cancel button; only an empty queue
    // goes on to choose a button below.
    if (!m_answers.isEmpty()) {
        const QVariant v = take();
        if (v.isValid())
            return static_cast<ModalResult>(v.toUInt());
        return mrCancel;
    }
    // The order decides, not the recorded default button: mbYes with mbNo gives mbYes.
    static const MsgButton order[] = {mbOK, mbYes, mbNo, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbYesToAll, mbNoToAll};
    for (MsgButton b : order)
        if (buttons & b)
            return static_cast<ModalResult>(b);
    return mrNone;
}

bool ScriptedPrompter::InputQuery(const QString &caption, const QString &prompt, QString &value, bool)
{
    m_calls.append({QStringLiteral("input"), prompt, caption, MsgKind::Custom, 0, QString(), QString()});
    const QVariant v = take();
    // On a cancel the caller's value stays as it was.
    if (!v.isValid())
        return false;
    value = v.toString();
    return true;
}

QString ScriptedPrompter::takePath(const QString &what, const QString &caption, const QString &folder,
                                   const QString &filter)
{
    m_calls.append({what, QString(), caption, MsgKind::Custom, 0, folder, filter});
    const QVariant v = take();
    return v.isValid() ? v.toString() : QString();
}

QString ScriptedPrompter::RunOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return takePath(QStringLiteral("open"), caption, folder, filter);
}

QStringList ScriptedPrompter::RunOpenFiles(const QString &caption, const QString &folder, const QString &filter)
{
    m_calls.append({QStringLiteral("openmany"), QString(), caption, MsgKind::Custom, 0, folder, filter});
    const QVariant v = take();
    return v.isValid() ? v.toStringList() : QStringList();
}

QString ScriptedPrompter::RunSaveFile(const QString &caption, const QString &folder, const QString &filter,
                                     const QString &)
{
    return takePath(QStringLiteral("save"), caption, folder, filter);
}

QString ScriptedPrompter::RunChooseFolder(const QString &caption, const QString &folder)
{
    return takePath(QStringLiteral("folder"), caption, folder);
}

bool ScriptedPrompter::TrustCertificate(const CertificateDetails &details)
{
    // The record carries the fingerprint as its text and the server as its caption.
    m_calls.append(
        {QStringLiteral("certificate"), details.Sha256, details.Server, MsgKind::Custom, mbYesNo, QString(), QString()});
    m_certificates.append(details);
    const QVariant v = take();
    return v.isValid() && static_cast<ModalResult>(v.toUInt()) == mrYes;
}
