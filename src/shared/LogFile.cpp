#include "shared/LogFile.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "shared/FileRoutines.h"

namespace {

const QString SNoFilename = QStringLiteral("Log filename is not specified");
const QString SCreateError = QStringLiteral("Error creating log file");
const QString SCloseError = QStringLiteral("Error closing log file");

} // namespace

LogFile::LogFile(QObject *Owner) : QObject(Owner)
{
    FStartTick.start();
}

LogFile::~LogFile()
{
    try {
        CloseLog(false);
    } catch (...) {
        // The log is closing itself: there is no log left to report its own failure to.
    }
    if (FFile.isOpen())
        FFile.close();
}

quint32 LogFile::ElapsedTicks() const
{
    return quint32(FStartTick.elapsed());
}

void LogFile::OpenLog(bool RaiseOnError, bool Overwrite)
{
    if (FActive)
        return;
    if (FFilename.isEmpty()) {
        if (RaiseOnError)
            throw EError(SNoFilename);
        return;
    }
    FFile.setFileName(Folders::NormalizePath(FFilename));
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (Overwrite || !FFile.exists())
        mode |= QIODevice::Truncate;
    else
        mode |= QIODevice::Append;
    if (!FFile.open(mode)) {
        if (RaiseOnError)
            throw EError(SCreateError);
        return;
    }
    FActive = true;
    FLineCount = 0;
}

void LogFile::CloseLog(bool RaiseOnError)
{
    if (!FActive)
        return;
    if (!FFile.flush() || FFile.error() != QFileDevice::NoError) {
        // The buffer could not be written: the log stays open.
        FFile.unsetError();
        if (RaiseOnError)
            throw EError(SCloseError);
        return;
    }
    FFile.close();
    FActive = false;
}

void LogFile::Close()
{
    CloseLog(FExceptionOnError);
}

void LogFile::OpenFile(const QString &FileName, bool Overwrite)
{
    Close();
    SetFilename(FileName);
    OpenLog(FExceptionOnError, Overwrite);
}

void LogFile::Flush()
{
    if (!FActive)
        return;
    FLineCount = 0;
    FFile.flush();
}

void LogFile::SetFilename(const QString &Value)
{
    if (Value == FFilename)
        return;
    SetActive(false);
    FFilename = Value;
}

void LogFile::SetActive(bool Value)
{
    if (Value)
        OpenLog(FExceptionOnError, false);
    else
        CloseLog(FExceptionOnError);
}

void LogFile::SetEnabled(bool Value)
{
    FEnabled = Value;
    if (!Value)
        Close();
}

void LogFile::Add(const QString &Text)
{
    if (!FEnabled || FFilename.isEmpty())
        return;
    try {
        OpenLog(true, false);
        QString line = Text;
        if (FAppendSeconds)
            line = QString::number(ElapsedTicks() / 1000u) + QStringLiteral(": ") + line;
        if (FAppendDate)
            line = DateTimeToStr(Now()) + QStringLiteral(": ") + line;
        line += QStringLiteral("\r\n");
        FFile.write(line.toUtf8());
        ++FLineCount;
        if (FLineCount > FFlushFrequency) {
            Flush();
            if (FMaxLogSize > 0 && FileSizeByName(FFilename) > qint64(FMaxLogSize) * 1024)
                RollOver();
        }
    } catch (...) {
        // A log line never interrupts the caller, and a log that cannot be
        // written has nowhere to report that.
    }
}

void LogFile::AddTagged(const QString &Tag, const QString &Text)
{
    Add(QLatin1Char('[') + Tag + QStringLiteral("] ") + Text);
}

void LogFile::AddHeading(const QString &Text)
{
    const QString separator(87, QLatin1Char('*'));
    Add(separator);
    Add(Text);
    Add(separator);
}

void LogFile::RollOver()
{
    CloseLog(true);
    const QString path = Folders::NormalizePath(FFilename);
    const QString folder = path.left(path.size() - ExtractFileName(path).size());
    const QString archive = MakeUniqueFileName(AddTrailingBackslash(folder) + ExtractFileNameOnly(path) +
                                                   FormatDateTime(QStringLiteral("-yyyy-mm-dd"), Now()) +
                                                   ExtractFileExt(path),
                                               QStringLiteral("_"), 0);
    QFile::rename(path, archive);
}
