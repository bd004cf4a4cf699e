#include "records/ui/ProductWizard.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/RecordsCommon.h"
#include "records/ui/CustomFieldGrid.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
namespace PN = FieldNames::Products;

bool IsWebAddress(const QString &Text)
{
    return Text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || Text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
} // namespace

ProductWizard::ProductWizard(bool IsNew, QWidget *parent)
    : RecordWizard(IsNew, cftProduct, parent)
{
    setObjectName(QStringLiteral("dlgProductCreate"));
    setWindowTitle(QStringLiteral("Create Product"));

    {
        QGridLayout *g = StartGeneralPage(100, 80);
        g->addWidget(new QLabel(QStringLiteral("Name:"), tab_0_General), 0, 0);
        g->addWidget(edtName, 0, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Description:"), tab_0_General), 1, 0, Qt::AlignTop);
        g->addWidget(memDescription, 1, 1, 1, 2);
        lblKeywords = Named(WrapLabel(QStringLiteral("To determine the product a message relates to, Vandor Relay will "
                                                     "search the subject and body for the product name and any of the "
                                                     "following variations and common misspellings:"),
                                      tab_0_General),
                            "lblKeywords");
        g->addWidget(lblKeywords, 2, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Keywords"), tab_0_General), 3, 0, 1, 3);
        lbxKeywords = Named(new QListWidget(tab_0_General), "lbxKeywords");
        g->addWidget(lbxKeywords, 4, 0, 1, 2);
        auto *buttons = new QVBoxLayout;
        btnAddKeyword = NamedButton(QStringLiteral("Add Keyword..."), "btnAddKeyword", tab_0_General);
        btnEditKeyword = NamedButton(QStringLiteral("Edit Keyword..."), "btnEditKeyword", tab_0_General);
        btnDeleteKeyword = NamedButton(QStringLiteral("Remove Keyword"), "btnDeleteKeyword", tab_0_General);
        buttons->addWidget(btnAddKeyword);
        buttons->addWidget(btnEditKeyword);
        buttons->addWidget(btnDeleteKeyword);
        buttons->addStretch(1);
        g->addLayout(buttons, 4, 2);
        g->setColumnStretch(1, 1);
        connect(btnAddKeyword, &QPushButton::clicked, this, &ProductWizard::btnAddKeywordClick);
        connect(btnEditKeyword, &QPushButton::clicked, this, &ProductWizard::btnEditKeywordClick);
        connect(btnDeleteKeyword, &QPushButton::clicked, this, &ProductWizard::btnDeleteKeywordClick);
        connect(edtName, &QLineEdit::editingFinished, this, &ProductWizard::edtNameExit);
        connect(edtName, &QLineEdit::textChanged, this, [this] { UpdateStep(); });
    }
    AddPage(tab_0_General);

    tab_1_Custom_Fields = Named(new QWidget(this), "tab_1_Custom_Fields");
    {
        auto *g = new QGridLayout(tab_1_Custom_Fields);
        edtProductPage = Named(new QLineEdit(QStringLiteral("http://"), tab_1_Custom_Fields), "edtProductPage");
        edtProductImage = Named(new QLineEdit(tab_1_Custom_Fields), "edtProductImage");
        btnSelectFolder = NamedButton(QStringLiteral("Select Image..."), "btnSelectFolder", tab_1_Custom_Fields);
        g->addWidget(new QLabel(QStringLiteral("Product Web Page:"), tab_1_Custom_Fields), 0, 0);
        g->addWidget(edtProductPage, 0, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Product Image:"), tab_1_Custom_Fields), 1, 0);
        g->addWidget(edtProductImage, 1, 1);
        g->addWidget(btnSelectFolder, 1, 2);
        QHBoxLayout *buttons = NewCustomFields(tab_1_Custom_Fields);
        g->addWidget(sgdCustomFields, 2, 0, 1, 3);
        g->addLayout(buttons, 3, 0, 1, 3);
        g->setColumnStretch(1, 1);
        connect(btnSelectFolder, &QPushButton::clicked, this, &ProductWizard::btnSelectFolderClick);
        connect(edtProductImage, &QLineEdit::textChanged, this, [this] { UpdateStep(); });
    }
    AddPage(tab_1_Custom_Fields);

    resize(520, 460);
    StartWizard();
}

QVector<int> ProductWizard::PageSequence() const { return {0, 1}; }

QString ProductWizard::StepCaption() const { return QStringLiteral("Create Product Wizard (Step %1 of %2)"); }

QString ProductWizard::PageHeading(int page) const
{
    return page == 0 ? QStringLiteral("Create Product Wizard") : QStringLiteral("Custom Fields of Product");
}

void ProductWizard::ShowHelp() { ShowHelpTopic(HelpTopics::OptionsProducts); }

bool ProductWizard::LoadFromCurrent()
{
    try {
        Table &t = *theDataModule->tblProducts;
        if (!t.Active() || t.IsEmpty())
            return false;
        m_index = t.FieldByName(PN::Index).AsInteger();
        edtName->setText(t.FieldByName(PN::Name).AsString());
        memDescription->setPlainText(t.FieldByName(PN::Description).AsString());
        lbxKeywords->clear();
        lbxKeywords->addItems(GetMemoLines(t.FieldByName(PN::SearchAs)));
        edtProductPage->setText(t.FieldByName(PN::WebPage).AsString());
        edtProductImage->setText(t.FieldByName(PN::ImageFilename).AsString());
        sgdCustomFields->ShowFields(cftProduct);
        UpdateStep();
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("LoadProductRecord"), e);
        return false;
    }
}

QStringList ProductWizard::Keywords() const
{
    QStringList list;
    for (int i = 0; i < lbxKeywords->count(); ++i)
        list << lbxKeywords->item(i)->text();
    return list;
}

// A shown wizard destroyed with the focus in its name box: the box loses the
// focus while the window goes, after this part of the wizard is gone, and
// its editingFinished must no longer reach edtNameExit.
ProductWizard::~ProductWizard() { edtName->disconnect(this); }

void ProductWizard::edtNameExit()
{
    const QString name = Trim(edtName->text());
    if (!name.isEmpty() && lbxKeywords->count() == 0)
        lbxKeywords->addItem(name);
}

void ProductWizard::AddNameAsKeyword()
{
    const QString name = Trim(edtName->text());
    if (name.isEmpty())
        return;
    for (const QString &k : Keywords())
        if (SameText(k, name))
            return;
    lbxKeywords->addItem(name);
}

void ProductWizard::btnAddKeywordClick()
{
    QString keyword;
    if (!Services().prompter->InputQuery(QStringLiteral("Edit Keyword"), QStringLiteral("Specify the keyword to search for"),
                                         keyword))
        return;
    keyword = Trim(keyword);
    if (!keyword.isEmpty())
        lbxKeywords->addItem(keyword);
}

void ProductWizard::btnEditKeywordClick()
{
    QListWidgetItem *item = lbxKeywords->currentItem();
    if (!item || !item->isSelected()) {
        MessageDlg(QStringLiteral("You have not selected a keyword to edit"), MsgKind::Error, mbOK);
        return;
    }
    QString keyword = item->text();
    if (!Services().prompter->InputQuery(QStringLiteral("Edit Keyword"), QStringLiteral("Specify the keyword to search for"),
                                         keyword))
        return;
    keyword = Trim(keyword);
    if (!keyword.isEmpty())
        item->setText(keyword);
}

void ProductWizard::btnDeleteKeywordClick()
{
    QListWidgetItem *item = lbxKeywords->currentItem();
    if (!item || !item->isSelected()) {
        MessageDlg(QStringLiteral("You have not selected a keyword to delete"), MsgKind::Error, mbOK);
        return;
    }
    if (MessageDlg(QStringLiteral("Are you sure you want to delete the keyword, %1?").arg(item->text()),
                   MsgKind::Confirmation, mbYesNo) == mrYes)
        delete item;
}

QString ProductWizard::ImageFolder() const
{
    const QString image = edtProductImage->text();
    if (!image.isEmpty()) {
        const QString folder = QFileInfo(image).absolutePath();
        if (QDir(folder).exists())
            return folder;
    }
    const QString fallback = Options().DefaultImageFolder;
    return !fallback.isEmpty() && QDir(fallback).exists() ? fallback : QString();
}

void ProductWizard::btnSelectFolderClick()
{
    const QString file = Services().prompter->OpenFile(
        QStringLiteral("Insert Image"), ImageFolder(),
        QStringLiteral("HTML Supported Images (*.jpg;*.jpeg;*.gif)|*.jpg;*.jpeg;*.gif|All Files|*.*"));
    if (!file.isEmpty())
        edtProductImage->setText(file);
}

bool ProductWizard::ValidatePage0(bool WithMessages) const
{
    auto fail = [WithMessages](const QString &text) {
        if (WithMessages)
            MessageDlg(text, MsgKind::Error, mbOK);
        return false;
    };
    const QString name = Trim(edtName->text());
    if (!CheckNameGiven(WithMessages, name, QStringLiteral("Product")))
        return false;
    if (name.contains(QLatin1Char(',')))
        return fail(QStringLiteral("Product names cannot contain commas"));
    return CheckNameFree(WithMessages, name, TableNames::Products, QStringLiteral("Product"));
}

bool ProductWizard::ValidatePage1(bool WithMessages) const
{
    const QString image = edtProductImage->text();
    if (image.isEmpty() || IsWebAddress(image) || QFileInfo(image).isFile())
        return true;
    if (!WithMessages)
        return false;
    return MessageDlg(QStringLiteral("The filename you have specified for your product image does not appear to be "
                                     "valid.") +
                          QStringLiteral("\r\n\r\n") + QStringLiteral("Are you sure you want to use it?"),
                      MsgKind::Confirmation, mbYesNo) == mrYes;
}

bool ProductWizard::CanFinishEarly() const { return ValidatePage0(false) && ValidatePage1(false); }

bool ProductWizard::LeavePage(int page)
{
    if (page == 0) {
        if (!ValidatePage0(true))
            return false;
        AddNameAsKeyword();
        return true;
    }
    return ValidatePage1(true);
}

bool ProductWizard::FinishWizard()
{
    const QStringList keywords = Keywords();
    const int index = SaveProduct(m_new, m_index, Trim(edtName->text()), true, nullptr, &keywords,
                                  edtProductImage->text(), edtProductPage->text(), memDescription->toPlainText());
    return RecordSaved(index);
}
