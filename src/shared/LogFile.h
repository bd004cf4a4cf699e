#pragma once
// A non-visual component that appends lines of text to one text file: the
// debug log, the send log, and a plain text-file writer for exports.
//
// Lines end in CR LF and go through the file's buffer; the buffer is written
// out every FlushFrequency + 1 lines, at Flush and at close. The file opens on
// demand with the first line. When MaxLogSize (kilobytes) is set, a log found
// larger at a forced flush is closed and renamed to
// "<name>-yyyy-mm-dd<ext>" (made unique with "_2", "_3" ...), and the next line
// starts a new file under the configured name.
//
// The line-writing operations never raise. Opening and closing through the
// properties, Close and OpenFile raise EError only when ExceptionOnError is set.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

class LogFile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AppendDate READ AppendDate WRITE SetAppendDate)
    Q_PROPERTY(bool AppendSeconds READ AppendSeconds WRITE SetAppendSeconds)
    Q_PROPERTY(bool ExceptionOnError READ ExceptionOnError WRITE SetExceptionOnError)
    Q_PROPERTY(int FlushFrequency READ FlushFrequency WRITE SetFlushFrequency)
    Q_PROPERTY(int MaxLogSize READ MaxLogSize WRITE SetMaxLogSize)

public:
    explicit LogFile(QObject *Owner = nullptr);
    // Closes the file (errors swallowed: a destructor cannot raise).
    ~LogFile() override;

    // One line, with the configured prefixes. Nothing while disabled or
    // without a file name; every failure is swallowed.
    void Add(const QString &Text);
    // "[" + Tag + "] " + Text.
    void AddTagged(const QString &Tag, const QString &Text);
    // A line of 87 asterisks, Text, and the same line again.
    void AddHeading(const QString &Text);

    // Opens the file (appending, or emptying it with Overwrite); nothing when
    // already open. Raises EError "Log filename is not specified" or "Error
    // creating log file" with RaiseOnError, otherwise fails quietly.
    void OpenLog(bool RaiseOnError, bool Overwrite);
    // Writes the buffer out and closes; EError "Error closing log file" with
    // RaiseOnError. After a failed close the log still counts as open.
    void CloseLog(bool RaiseOnError);
    // CloseLog with ExceptionOnError.
    void Close();
    // Close, set Filename, and open it (Overwrite starts an empty file).
    void OpenFile(const QString &FileName, bool Overwrite);
    // Writes the buffer out and restarts the line count; nothing when closed.
    void Flush();

    QString Filename() const { return FFilename; }
    // A different name (compared case-sensitively) closes the file first; the
    // file is not reopened until the next line or OpenLog.
    void SetFilename(const QString &Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool Enabled() const { return FEnabled; }
    // False also closes the file.
    void SetEnabled(bool Value);
    bool AppendDate() const { return FAppendDate; }
    void SetAppendDate(bool Value) { FAppendDate = Value; }
    bool AppendSeconds() const { return FAppendSeconds; }
    void SetAppendSeconds(bool Value) { FAppendSeconds = Value; }
    bool ExceptionOnError() const { return FExceptionOnError; }
    void SetExceptionOnError(bool Value) { FExceptionOnError = Value; }
    int FlushFrequency() const { return FFlushFrequency; }
    void SetFlushFrequency(int Value) { FFlushFrequency = Value; }
    int MaxLogSize() const { return FMaxLogSize; }
    void SetMaxLogSize(int Value) { FMaxLogSize = Value; }

    // Lines written since the file was opened or last flushed.
    int LineCount() const { return FLineCount; }

protected:
    // Milliseconds since construction (unsigned 32-bit, wrapping).
    virtual quint32 ElapsedTicks() const;

private:
    void RollOver();

    bool FAppendSeconds = false;
    int FLineCount = 0;
    QFile FFile;
    QString FFilename;
    bool FActive = false;
    bool FAppendDate = false;
    bool FExceptionOnError = false;
    int FFlushFrequency = 30;
    int FMaxLogSize = 0;
    bool FEnabled = true;
    QElapsedTimer FStartTick;
};
