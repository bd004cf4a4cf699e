#include "htmledit/ui/ImagePropertiesDialog.h"

#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {
const char *const NotSet = "(not set)";

bool ValidNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 999;
}
} // namespace

QStringList ImagePropertiesDialog::Alignments()
{
    return {QString(),
            QStringLiteral("left"),
            QStringLiteral("right"),
            QStringLiteral("texttop"),
            QStringLiteral("absmiddle"),
            QStringLiteral("baseline"),
            QStringLiteral("absbottom"),
            QStringLiteral("bottom"),
            QStringLiteral("middle"),
            QStringLiteral("top")};
}

ImagePropertiesDialog::ImagePropertiesDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgImageProperties"));
    setWindowTitle(QStringLiteral("Picture"));
    auto *layout = new QVBoxLayout(this);

    auto *source = new QFormLayout;
    edtSource = new QLineEdit(this);
    edtSource->setObjectName(QStringLiteral("edtSource"));
    edtSource->setMinimumWidth(280);
    btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(edtSource, 1);
    sourceRow->addWidget(btnBrowse);
    source->addRow(QStringLiteral("Picture Source:"), sourceRow);
    edtAltText = new QLineEdit(this);
    edtAltText->setObjectName(QStringLiteral("edtAltText"));
    source->addRow(QStringLiteral("Alternate Text:"), edtAltText);
    layout->addLayout(source);

    auto *groups = new QHBoxLayout;
    auto *layoutBox = new QGroupBox(QStringLiteral("Layout"), this);
    auto *layoutForm = new QFormLayout(layoutBox);
    cmbAlignment = new QComboBox(layoutBox);
    cmbAlignment->setObjectName(QStringLiteral("cmbAlignment"));
    for (const QString &a : Alignments())
        cmbAlignment->addItem(a.isEmpty() ? QString::fromLatin1(NotSet) : a, a);
    layoutForm->addRow(QStringLiteral("Alignment:"), cmbAlignment);
    edtBorder = new QLineEdit(layoutBox);
    edtBorder->setObjectName(QStringLiteral("edtBorder"));
    layoutForm->addRow(QStringLiteral("Border Thickness:"), edtBorder);
    groups->addWidget(layoutBox);

    auto *spacingBox = new QGroupBox(QStringLiteral("Spacing"), this);
    auto *spacingForm = new QFormLayout(spacingBox);
    edtHSpace = new QLineEdit(spacingBox);
    edtHSpace->setObjectName(QStringLiteral("edtHSpace"));
    spacingForm->addRow(QStringLiteral("Horizontal:"), edtHSpace);
    edtVSpace = new QLineEdit(spacingBox);
    edtVSpace->setObjectName(QStringLiteral("edtVSpace"));
    spacingForm->addRow(QStringLiteral("Vertical:"), edtVSpace);
    groups->addWidget(spacingBox);
    layout->addLayout(groups);

    GlyphButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(OkCancelButtons(this, ok, cancel));

    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file = Services().prompter->OpenFile(
            QString(), QFileInfo(edtSource->text()).absolutePath(),
            QStringLiteral("HTML Supported Images (*.jpg;*.jpeg;*.gif)|*.jpg;*.jpeg;*.gif|All Files|*.*"));
        if (!file.isEmpty())
            edtSource->setText(file);
    });
}

void ImagePropertiesDialog::SetProperties(const ImageProperties &props)
{
    edtSource->setText(props.Source);
    edtAltText->setText(props.AltText);
    int at = cmbAlignment->findData(props.Alignment.trimmed().toLower());
    if (at < 0 && !props.Alignment.trimmed().isEmpty()) {
        // An alignment of the document that the list does not hold is kept.
        cmbAlignment->addItem(props.Alignment, props.Alignment);
        at = cmbAlignment->count() - 1;
    }
    cmbAlignment->setCurrentIndex(at < 0 ? 0 : at);
    edtBorder->setText(props.Border);
    edtHSpace->setText(props.HSpace);
    edtVSpace->setText(props.VSpace);
}

ImageProperties ImagePropertiesDialog::Properties() const
{
    ImageProperties p;
    p.Source = edtSource->text().trimmed();
    p.AltText = edtAltText->text();
    p.Alignment = cmbAlignment->currentData().toString();
    p.Border = edtBorder->text().trimmed();
    p.HSpace = edtHSpace->text().trimmed();
    p.VSpace = edtVSpace->text().trimmed();
    return p;
}

bool ImagePropertiesDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    if (edtSource->text().trimmed().isEmpty()) {
        Services().prompter->Message(QStringLiteral("Please specify the picture's source."), MsgKind::Information, mbOK);
        edtSource->setFocus();
        return false;
    }
    for (QLineEdit *e : {edtBorder, edtHSpace, edtVSpace}) {
        if (!ValidNumber(e->text())) {
            Services().prompter->Message(QStringLiteral("Please enter a whole number from 0 to 999."),
                                         MsgKind::Information, mbOK);
            e->setFocus();
            e->selectAll();
            return false;
        }
    }
    return true;
}
