#pragma once
// The engine behind the main window's commands that act on several selected
// rows: it repeats one action over a snapshot of the selected records' keys,
// with progress, cancellation, grouped commits and a per-row error question.
// It knows nothing of windows: the caller hands it the keys and the steps.

#include <QString>
#include <QVector>
#include <functional>

// Codes of the bulk operations.
enum BulkOperationCode : int {
    boDeleteContacts = 1,
    boSetContactField = 2,
    boFixCapitalization = 3,
    boDeleteMessages = 11,
    boForwardMessages = 12,
    boMoveToPending = 13,
    boMoveFromPending = 14,
    boArchiveMessages = 15,
    boMarkMailAccountRead = 16,
};

// The progress display of an operation.
struct BulkOperationTexts {
    QString Caption;
    QString Text;
    int Animation = 1001;
};
// The caption, text and animation of a code; Text is the command's text
// argument ("False" makes the marking operation "Unread").
BulkOperationTexts BulkOperationText(int Code, const QString &Text = QString());

// One run of the engine.
struct BulkRun {
    // The selected records' keys in selection order, taken before the first
    // action: a row that an action deletes or moves cannot shift the others.
    QVector<qint64> Keys;
    BulkOperationTexts Display;
    // More selected rows than this run inside a transaction...
    int TransactionAbove = 10;
    // ... committed and restarted after every CommitEvery rows.
    int CommitEvery = 5000;

    // Makes the record of key the data set's current record; false when it
    // is gone. Not called for a single row (the action works on the current
    // record).
    std::function<bool(qint64 key)> Locate;
    // The operation on the current record; raises on failure.
    std::function<void()> Action;
    // Shows the progress; false when the user cancelled. Not called for a
    // single row.
    std::function<bool(const BulkOperationTexts &display, int position, int total)> Progress;
    // What identifies the current record to the user in the error question.
    std::function<QString()> Describe;
    // The transaction steps (nothing when left empty).
    std::function<void()> StartTransaction;
    std::function<void()> CommitAndRestartTransaction;
    std::function<void()> CommitTransaction;
};

struct BulkResult {
    int Done = 0;            // rows whose action succeeded
    int Failed = 0;          // rows whose action failed
    bool Cancelled = false;  // the user cancelled in the progress display
    bool Stopped = false;    // the user answered No to an error question
};

// Runs the action over every key. A failing row asks (error box, Yes and
// No) whether to go on; No stops the loop. What was done stays done: the
// transaction is committed, never rolled back.
BulkResult RunBulkOperation(const BulkRun &Run);

// The text of the error question of a failed row.
QString BulkErrorQuestion(const QString &ProgressText, const QString &RowDetail, const QString &ErrorText);
