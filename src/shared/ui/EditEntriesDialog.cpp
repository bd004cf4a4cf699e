#include "shared/ui/EditEntriesDialog.h"

#include "shared/ui/ControlRoutines.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "shared/CustomFieldNameCheck.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "shared/StringLists.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kSpaceQuestion = QStringLiteral(
    "An item contains a space.  The space character is not supported and will be converted to an underscore "
    "character (_)");
const QString kCommaQuestion = QStringLiteral(
    "An item contains a comma or an apostrophe.  These characters have special meanings, so cannot be used.  They "
    "will be converted to an underscore character (_)");
const QString kCommandRefusal = QStringLiteral(
    "The subject lines for web submission messages cannot contain command strings, such as Subscribe or "
    "Unsubscribe.");

// The item after the flags; false when it is dropped.
bool CleanItem(QString &item, int flags)
{
    if ((flags & eifValidate) && !Services().customFieldNameCheck->IsValidName(item))
        return false;
    if ((flags & eifNoCommands) && UpperCase(item).contains(QLatin1String("SUBSCRIBE"))) {
        Services().prompter->Message(kCommandRefusal, MsgKind::Information, mbOK);
        return false;
    }
    if ((flags & eifNoCommaApostrophe) && (item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('\'')))) {
        if (Services().prompter->Message(kCommaQuestion, MsgKind::Information, mbOKCancel) != mrOK)
            return false;
        item.replace(QLatin1Char(','), QLatin1Char('_')).replace(QLatin1Char('\''), QLatin1Char('_'));
    }
    if ((flags & eifNoSpaces) && item.contains(QLatin1Char(' '))) {
        if (Services().prompter->Message(kSpaceQuestion, MsgKind::Information, mbOKCancel) != mrOK)
            return false;
        item.replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    if (flags & eifLowerCase)
        item = LowerCase(item);
    if (flags & eifUpperCase)
        item = UpperCase(item);
    if ((flags & eifDomain) && !item.contains(QLatin1Char('@')))
        item.prepend(QStringLiteral("*@"));
    if (flags & eifExtension) {
        if (!item.contains(QLatin1Char('.')))
            item.prepend(QLatin1Char('.'));
        if (!item.contains(QLatin1Char('*')))
            item.prepend(QLatin1Char('*'));
    }
    return true;
}

} // namespace

QStringList CleanListItems(const QStringList &lines, int flags)
{
    QStringList result;
    for (const QString &line : lines) {
        QString item = TrimText(line, false);
        if (item.isEmpty() || !CleanItem(item, flags))
            continue;
        // Sorted insert that ignores a duplicate (compared without case).
        const auto pos = std::lower_bound(result.begin(), result.end(), item,
                                          [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
        if (pos != result.end() && CompareText(*pos, item) == 0)
            continue;
        result.insert(pos, item);
    }
    return result;
}

EditEntriesDialog::EditEntriesDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgeditentries"));
    setWindowTitle(QStringLiteral("Edit Items"));

    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setFixedHeight(52);
    lblHeading->setWordWrap(true);
    lblHeading->setTextFormat(Qt::PlainText);
    lblHeading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblHeading->setContentsMargins(10, 0, 10, 0);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    QHBoxLayout *buttons = OkCancelButtons(this, btnOK, btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addWidget(lblHeading);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    resize(365, 359);
    CentreOnScreen(this);
}

bool EditListItems(const QString &caption, const QString &heading, QStringList &items, int flags, QWidget *parent)
{
    EditEntriesDialog dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.lblHeading->setText(heading);
    dlg.Memo1->setPlainText(items.join(QLatin1Char('\n')));
    if (dlg.exec() != mrOK)
        return false;
    items = CleanListItems(SplitLines(dlg.Memo1->toPlainText()), flags);
    return true;
}

bool EditCommaListItems(const QString &caption, const QString &heading, QLineEdit *edit, int flags, QWidget *parent)
{
    QStringList items;
    SplitToList(items, QLatin1Char(','), edit->text());
    if (!EditListItems(caption, heading, items, flags, parent))
        return false;
    edit->setText(JoinStrings(items, QStringLiteral(",")));
    return true;
}
