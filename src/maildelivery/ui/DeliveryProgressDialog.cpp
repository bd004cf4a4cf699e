#include "maildelivery/ui/DeliveryProgressDialog.h"

#include "mail/SendingModule.h"
#include "platform/AppServices.h"
#include "platform/DateTime.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

enum Column { colAddress, colStatus, colTime, colRecordID };

QLabel *ValueLabel(const char *Name, QWidget *Parent)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

DeliveryProgressDialog::DeliveryProgressDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEmailServer"));
    setWindowTitle(QStringLiteral("Message Sending Progress"));
    setWindowModality(Qt::ApplicationModal);

    lblTask = ValueLabel("lblTask", this);
    QFont bold = lblTask->font();
    bold.setBold(true);
    lblTask->setFont(bold);
    lblSubject = ValueLabel("lblSubject", this);

    lvwProcessing = new QTreeWidget(this);
    lvwProcessing->setObjectName(QStringLiteral("lvwProcessing"));
    lvwProcessing->setHeaderLabels({QStringLiteral("Email Addresses"), QStringLiteral("Status"), QStringLiteral("Time"),
                                    QStringLiteral("RecordID")});
    lvwProcessing->setRootIsDecorated(false);
    lvwProcessing->setUniformRowHeights(true);
    lvwProcessing->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwProcessing->setColumnHidden(colRecordID, true);
    lvwProcessing->setColumnWidth(colAddress, 230);
    lvwProcessing->setColumnWidth(colStatus, 270);
    lvwProcessing->setColumnWidth(colTime, 60);
    lvwProcessing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvwProcessing->setTextElideMode(Qt::ElideRight);
    lvwProcessing->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwProcessing, &QTreeWidget::itemDoubleClicked, this, [this] { mnuTerminateClick(); });

    popSend = new QMenu(this);
    popSend->setObjectName(QStringLiteral("popSend"));
    QAction *terminate = popSend->addAction(QStringLiteral("Terminate send to selected address"));
    terminate->setObjectName(QStringLiteral("mnuTerminate"));
    connect(terminate, &QAction::triggered, this, &DeliveryProgressDialog::mnuTerminateClick);
    QAction *timeOut = popSend->addAction(QStringLiteral("Set Time-Out"));
    timeOut->setObjectName(QStringLiteral("mnuSetTimeOut"));
    connect(timeOut, &QAction::triggered, this, &DeliveryProgressDialog::mnuSetTimeOutClick);
    connect(lvwProcessing, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popSend->popup(lvwProcessing->viewport()->mapToGlobal(at)); });

    lblSendCount = ValueLabel("lblSendCount", this);
    lblSendCount->setMinimumWidth(lblSendCount->fontMetrics().horizontalAdvance(QStringLiteral("100% (999,999 of 999,999)")));
    pbrSendProgress = new QProgressBar(this);
    pbrSendProgress->setObjectName(QStringLiteral("pbrSendProgress"));
    pbrSendProgress->setRange(0, 100);
    pbrSendProgress->setValue(0);
    pbrSendProgress->setTextVisible(false);
    lblSuccessRate = ValueLabel("lblSuccessRate", this);
    lblTimeTaken = ValueLabel("lblTimeTaken", this);
    lblSecondsPerMessage = ValueLabel("lblSecondsPerMessage", this);
    lblTimeRemaining = ValueLabel("lblTimeRemaining", this);

    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("pnlStatus"));
    auto *form = new QFormLayout(status);
    form->setContentsMargins(0, 0, 0, 0);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(pbrSendProgress, 1);
    progressRow->addWidget(lblSendCount);
    form->addRow(QStringLiteral("Progress:"), progressRow);
    form->addRow(QStringLiteral("Success Rate:"), lblSuccessRate);
    form->addRow(QStringLiteral("Time Taken:"), lblTimeTaken);
    form->addRow(QStringLiteral("Time per Message:"), lblSecondsPerMessage);
    form->addRow(QStringLiteral("Time Remaining:"), lblTimeRemaining);

    btnViewRecipients = new QPushButton(QStringLiteral("View Recipients"), this);
    btnViewRecipients->setObjectName(QStringLiteral("btnViewRecipients"));
    btnViewRecipients->hide();
    btnShowLog = new QPushButton(QStringLiteral("Show Log"), this);
    btnShowLog->setObjectName(QStringLiteral("btnShowLog"));
    btnShowLog->hide();
    btnPause = new QPushButton(QStringLiteral("Pause Sending"), this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    // Pausing is never allowed while messages are sent automatically.
    btnPause->setEnabled(false);
    connect(btnPause, &QPushButton::clicked, this, &DeliveryProgressDialog::btnCancelClick);
    btnCancel = new QPushButton(QStringLiteral("Abort Sending"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &DeliveryProgressDialog::btnCancelClick);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    buttons->addWidget(btnViewRecipients);
    buttons->addWidget(btnShowLog);
    buttons->addStretch(1);
    buttons->addWidget(btnPause);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTask);
    layout->addWidget(lblSubject);
    layout->addWidget(lvwProcessing);
    layout->addWidget(status);
    layout->addLayout(buttons);
    setMinimumWidth(620);
    SizeProgressList(3);
}

void DeliveryProgressDialog::SizeProgressList(int Rows)
{
    const int shown = Rows <= 3 ? 3 : Rows < 6 ? 5 : 10;
    // 74 pixels for 3 rows and 194 for 10 at 96 pixels per inch; 5 rows get
    // the list's designed height. Then the list grows a pixel at a time, 30
    // at most, until the rows fit.
    const double scale = logicalDpiY() / 96.0;
    int height = shown == 3 ? int(RoundHalfEven(74 * scale)) : shown == 10 ? int(RoundHalfEven(194 * scale))
                                                                           : int(RoundHalfEven(DesignedListHeight * scale));
    // The height of a row as the list draws it, measured on a row of its own
    // when it has none.
    int row = 0;
    if (lvwProcessing->topLevelItemCount() > 0) {
        row = lvwProcessing->sizeHintForRow(0);
    } else {
        auto *probe = new QTreeWidgetItem(lvwProcessing, {QStringLiteral("Wg")});
        probe->setIcon(0, ImageRegistry::Icon(ImageList::Grid, 140));
        row = lvwProcessing->sizeHintForRow(0);
        delete probe;
    }
    const int chrome = lvwProcessing->header()->sizeHint().height() + 2 * lvwProcessing->frameWidth();
    for (int grown = 0; grown < 30 && height - chrome < shown * row; ++grown)
        ++height;
    lvwProcessing->setFixedHeight(height);
    adjustSize();
}

void DeliveryProgressDialog::ShowRun(IDeliveryRunControl &RunControl, const DeliveryProgress &Progress)
{
    Run = &RunControl;
    m_average = 0;
    SizeProgressList(int(Progress.Rows.size()));
    UpdateDisplay(Progress);
    show();
}

void DeliveryProgressDialog::UpdateDisplay(const DeliveryProgress &Progress)
{
    // The rows: one per slot.
    while (lvwProcessing->topLevelItemCount() > Progress.Rows.size())
        delete lvwProcessing->takeTopLevelItem(lvwProcessing->topLevelItemCount() - 1);
    for (int i = 0; i < Progress.Rows.size(); ++i) {
        const DeliverySlotView &slot = Progress.Rows.at(i);
        QTreeWidgetItem *item = lvwProcessing->topLevelItem(i);
        if (!item)
            item = new QTreeWidgetItem(lvwProcessing);
        item->setText(colAddress, slot.Caption);
        item->setText(colStatus, slot.Caption.isEmpty() ? QString() : slot.Status);
        item->setIcon(colAddress, slot.Caption.isEmpty() || slot.Image < 0 ? QIcon()
                                                                          : ImageRegistry::Icon(ImageList::Grid, slot.Image));
        item->setData(colAddress, Qt::UserRole, slot.Caption.isEmpty() ? -1 : slot.Image);
        const bool timed = !slot.Caption.isEmpty() && slot.Seconds > 0 && slot.Seconds <= 1000 && slot.Image != 79 &&
                           slot.Image != 142;
        item->setText(colTime, timed ? QStringLiteral("%1 sec.").arg(slot.Seconds) : QString());
        item->setText(colRecordID, slot.RecordID);
    }

    // The counts.
    const int total = Progress.MessagesToSend;
    const int processed = qMin(Progress.Processed, total);
    const int percent = Percentage(processed, total);
    lblSendCount->setText(QStringLiteral("%1% (%2 of %3)").arg(percent).arg(FormatThousands(processed), FormatThousands(total)));
    pbrSendProgress->setValue(percent);
    // One message of a sending run: the title shows the whole run's progress.
    int runPercent = percent;
    if (Progress.RunTotal > 0) {
        const double done = qBound(0, Progress.RunDone, Progress.RunTotal) + (total > 0 ? double(processed) / total : 0.0);
        runPercent = qMin(100, int(done * 100 / Progress.RunTotal));
    }
    Services().appServices->SetApplicationTitle(QStringLiteral("Vandor Relay (Sending - %1%)").arg(runPercent));
    // A message for each recipient, or the messages of several recipients each.
    const QString recipients = CountOf(Progress.RecipientCount, QStringLiteral("recipient"), QStringLiteral("recipients"));
    const QString messages = Progress.RecipientCount == 1 ? QStringLiteral("the message") : QStringLiteral("messages");
    if (Progress.Direct)
        lblTask->setText(QStringLiteral("Sending %1 to %2 via the Internal SMTP Server").arg(messages, recipients));
    else if (Progress.RecipientsPerMessage < 2)
        lblTask->setText(QStringLiteral("Sending %1 to %2 via multithreaded SMTP").arg(messages, recipients));
    else
        lblTask->setText(QStringLiteral("Sending %1 to %2 via multithreaded SMTP")
                             .arg(CountOf(total, QStringLiteral("message"), QStringLiteral("messages")), recipients));
    lblSubject->setText(QStringLiteral("Subject: ") + Progress.Subject);
    if (Progress.Successes > 0 && Progress.Failures == 0)
        lblSuccessRate->setText(QStringLiteral("100%"));
    else if (Progress.Successes + Progress.Failures > 0)
        lblSuccessRate->setText(QStringLiteral("%1% (%2)")
                                    .arg(Percentage(Progress.Successes, Progress.Successes + Progress.Failures))
                                    .arg(CountOf(Progress.Failures, QStringLiteral("failure"),
                                                 QStringLiteral("failures"))));
    else
        lblSuccessRate->clear();
    lblTimeTaken->setText(FormatDuration(int(Progress.ElapsedSeconds), false));
    if (processed > 0) {
        const double perMessage = double(Progress.ElapsedSeconds) / processed;
        lblSecondsPerMessage->setText(FormatSecondsShort(perMessage));
        m_average = m_average == 0 ? perMessage : (perMessage + m_average) / 2;
        lblTimeRemaining->setText(FormatDuration(int(qMax(0.0, (total - processed) * m_average)), false));
    }
}

void DeliveryProgressDialog::EndRun(bool Sent)
{
    Run = nullptr;
    Services().appServices->ResetApplicationTitle();
    done(Sent ? QDialog::Accepted : QDialog::Rejected);
    hide();
}

void DeliveryProgressDialog::btnCancelClick()
{
    if (!Run || Services().appServices->ProcessingCancelled() == AppServices::Cancelled)
        return;
    if (Services().prompter->Message(QStringLiteral("Are you sure you want to cancel delivery of your messages?"),
                                     MsgKind::Confirmation, mbYesNo) != mrYes)
        return;
    setWindowTitle(QStringLiteral("Terminating sending threads..."));
    if (Run)
        Run->Abort();
}

void DeliveryProgressDialog::mnuTerminateClick()
{
    QTreeWidgetItem *item = lvwProcessing->currentItem();
    if (!Run || !item || item->text(colAddress).isEmpty())
        return;
    Run->TerminateSlot(lvwProcessing->indexOfTopLevelItem(item));
}

void DeliveryProgressDialog::mnuSetTimeOutClick()
{
    if (!Run)
        return;
    QString value = QString::number(Run->TimeOut());
    if (!Services().prompter->InputQuery(QStringLiteral("Time-Out"),
                                         QStringLiteral("The number of seconds before a thread times out:"), value))
        return;
    bool ok = false;
    const int seconds = Trim(value).toInt(&ok);
    if (!ok) {
        ShowError(QStringLiteral("You did not specify a valid number."));
        return;
    }
    if (Run)
        Run->SetTimeOut(seconds);
}

void DeliveryProgressDialog::reject()
{
    // Esc and the close button ask as Abort Sending does; the window closes
    // when the run has ended.
    if (Run)
        btnCancelClick();
    else
        QDialog::reject();
}
