#include "platform/ui/DialogPrompter.h"
#include "platform/FileFilterExtension.h"
#include "platform/ui/CertificateTrustDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

ModalResult DialogPrompter::Message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                                    MsgButton defaultButton)
{
    QMessageBox box(QApplication::activeWindow());
    // Texts often carry what others wrote (a sender's address, a server's
    // answer): they are shown as they are, never as markup or links.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setOpenExternalLinks(false);
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    switch (kind) {
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgKind::Custom: break;
    }
    struct Map { MsgButton b; QMessageBox::StandardButton sb; const char *text; };
    static const Map maps[] = {
        {mbYes, QMessageBox::Yes, nullptr},      {mbNo, QMessageBox::No, nullptr},
        {mbOK, QMessageBox::Ok, nullptr},        {mbCancel, QMessageBox::Cancel, nullptr},
        {mbAbort, QMessageBox::Abort, nullptr},  {mbRetry, QMessageBox::Retry, nullptr},
        {mbIgnore, QMessageBox::Ignore, nullptr}, {mbAll, QMessageBox::NoButton, "All"},
        {mbYesToAll, QMessageBox::YesToAll, nullptr}, {mbNoToAll, QMessageBox::NoToAll, nullptr},
    };
    QList<QPair<QAbstractButton *, MsgButton>> made;
    for (const Map &m : maps) {
        if (!(buttons & m.b))
            continue;
        QAbstractButton *btn = m.text ? static_cast<QAbstractButton *>(
                                            box.addButton(QString::fromLatin1(m.text), QMessageBox::AcceptRole))
                                      : box.addButton(m.sb);
        made.append({btn, m.b});
        if (defaultButton == m.b)
            box.setDefaultButton(qobject_cast<QPushButton *>(btn));
    }
    box.exec();
    for (const auto &p : made)
        if (box.clickedButton() == p.first)
            return static_cast<ModalResult>(p.second);
    return (buttons & mbCancel) ? mrCancel : mrNone;
}

bool DialogPrompter::InputQuery(const QString &caption, const QString &prompt, QString &value, bool password)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(value);
    dialog.setLabelText(prompt);
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString DialogPrompter::OpenFile(const QString &caption, const QString &initialFolder, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, initialFolder, QtFileFilter(filter));
}

QStringList DialogPrompter::OpenFiles(const QString &caption, const QString &initialFolder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), caption, initialFolder, QtFileFilter(filter));
}

QString DialogPrompter::SaveFile(const QString &caption, const QString &initialFolder, const QString &filter,
                 const QString &defaultName)
{
    QString start = initialFolder;
    if (!defaultName.isEmpty())
        start = initialFolder.isEmpty() ? defaultName : initialFolder + QLatin1Char('/') + defaultName;
    QString selected;
    const QString file =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, start, QtFileFilter(filter), &selected);
    return AddFilterExtension(file, selected);
}

QString DialogPrompter::ChooseFolder(const QString &caption, const QString &initialFolder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, initialFolder);
}

bool DialogPrompter::TrustCertificate(const CertificateDetails &details)
{
    CertificateTrustDialog dialog(details, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
