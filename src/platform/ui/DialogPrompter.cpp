#include "platform/ui/DialogPrompter.h"
#include "platform/FileFilterExtension.h"
#include "platform/ui/CertificateTrustDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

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

namespace {

// Whether a file name matches one of the patterns of a filter in Qt's form
// ("Comma-delimited Files (*.csv)"), ignoring case.
bool FilterMatches(const QString &qtFilter, const QString &fileName)
{
    const QStringList list = FilterPatterns(qtFilter);
    return std::any_of(list.begin(), list.end(), [&fileName](const QString &pattern) {
        return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(fileName).hasMatch();
    });
}

// Qt's file dialog over the program's filters: Qt matches each filter's
// patterns in its own form, while Qt's own dialog lists the filters as the
// program wrote them. A save chooser with a proposed name (the last part of
// Start) shows it under the first filter that matches it, as it is: Qt's
// dialog would otherwise put the first filter's extension on it. The files
// chosen; empty when cancelled. SelectedFilter gets the chosen filter's Qt
// form.
QStringList ChooseFiles(const QString &caption, const QString &start, const QString &filter, QFileDialog::FileMode mode,
                        QFileDialog::AcceptMode accept, QString *selectedFilter = nullptr,
                        const QString &proposedName = QString())
{
    QFileDialog dialog(QApplication::activeWindow(), caption, start);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    const QList<FileFilterItem> items = FileFilterItems(filter);
    QStringList filters;
    for (const FileFilterItem &item : items)
        filters << item.QtFilter;
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!proposedName.isEmpty()) {
        for (const FileFilterItem &item : items) {
            if (FilterMatches(item.QtFilter, proposedName)) {
                dialog.selectNameFilter(item.QtFilter);
                break;
            }
        }
        dialog.selectFile(start);
    }
    // Qt's dialog reads a filter's patterns by its place in the list, so the
    // text shown there is the program's.
    if (auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < items.size() && i < types->count(); ++i)
            types->setItemText(i, items.at(i).Caption);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter) {
        const QString chosen = dialog.selectedNameFilter();
        *selectedFilter = chosen;
        for (const FileFilterItem &item : items)
            if (item.Caption == chosen || item.QtFilter == chosen)
                *selectedFilter = item.QtFilter;
    }
    return dialog.selectedFiles();
}

} // namespace

QString DialogPrompter::RunOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return ChooseFiles(caption, folder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
}

QStringList DialogPrompter::RunOpenFiles(const QString &caption, const QString &folder, const QString &filter)
{
    return ChooseFiles(caption, folder, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString DialogPrompter::RunSaveFile(const QString &caption, const QString &folder, const QString &filter,
                                    const QString &defaultName)
{
    QString start = folder;
    if (!defaultName.isEmpty())
        start = QDir::isAbsolutePath(defaultName) ? defaultName : folder + QLatin1Char('/') + defaultName;
    QString selected;
    const QString file = ChooseFiles(caption, start, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, &selected,
                                     QFileInfo(defaultName).fileName())
                             .value(0);
    return AddFilterExtension(file, selected);
}

QString DialogPrompter::RunChooseFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
}

bool DialogPrompter::TrustCertificate(const CertificateDetails &details)
{
    CertificateTrustDialog dialog(details, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
