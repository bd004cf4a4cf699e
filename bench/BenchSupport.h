#pragma once
// Quiet stand-ins for the main window's services in the benchmark programs.
#include "ScopedService.h"
#include "data/DatabaseTables.h"
#include "platform/AppServices.h"
#include "platform/Database.h"
#include "platform/FullTextIndex.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <time.h>
#include <vector>

// No debug log, progress or title; settings in the given folder; the
// cancelled flag kept.
class QuietServices : public AppServices {
public:
    explicit QuietServices(const QString &folder) : m_folder(folder) {}
    void AddToDebugLog(const QString &, const QString &) override {}
    QString SettingsFolder(const QString &fileName) const override { return m_folder + fileName; }
    void ShowProgress(const QString &, int, bool) override {}
    void UpdateProgress(int, const QString &) override {}
    void HideProgress() override {}
    int ProcessingCancelled() const override { return m_cancelled; }
    void SetProcessingCancelled(int value) override { m_cancelled = value; }
    void HideSplash() override {}
    void SetApplicationTitle(const QString &) override {}
    void ResetApplicationTitle() override {}
    QString XMailerText() const override { return QString(); }

private:
    QString m_folder;
    int m_cancelled = Running;
};

// A message box during a run is a failure of the run: it is printed, counted
// and answered No; every chooser is cancelled and no certificate trusted.
class PrintingPrompter : public Prompter {
public:
    int shown = 0;
    ModalResult Message(const QString &text, MsgKind, MsgButtons, const QString &, MsgButton) override
    {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return mrNo;
    }
    bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
    bool TrustCertificate(const CertificateDetails &) override { return false; }

protected:
    QString RunOpenFile(const QString &, const QString &, const QString &) override { return QString(); }
    QStringList RunOpenFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString RunSaveFile(const QString &, const QString &, const QString &, const QString &) override { return QString(); }
    QString RunChooseFolder(const QString &, const QString &) override { return QString(); }
};

// The middle value of a run's figures.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

inline double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Resident memory (VmRSS) of a process in MB: this one by default.
inline double ResidentMB(const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Resident memory of every process this one started, and theirs (the HTML
// engine's helper and render processes), in MB.
inline double ChildProcessesResidentMB()
{
    QHash<QString, QString> parentOf;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!pid.at(0).isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            parentOf.insert(pid, QString::fromLatin1(rest.at(1)));
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    double mb = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QString up = it.value();
        for (int depth = 0; depth < 8 && up != self && parentOf.contains(up); ++depth)
            up = parentOf.value(up);
        if (up == self)
            mb += ResidentMB(it.key());
    }
    return mb;
}

// The bytes the program holds from the allocator in MB, whatever the
// allocator keeps of what was freed.
inline double HeapInUseMB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Records written into a table by SQL directly (the benchmarks' fast fills)
// get their full-text index rows here, all at once: the program writes each
// record's row with the record.
inline void IndexRowsWrittenBySql(Database &Db, const QString &TableName)
{
    Db.ExecSql(FullText::RebuildSql(*FindTableDef(TableName)));
}

// The processor time of the process so far (user and system), in seconds: a
// figure that a busy machine disturbs less than the time on the clock.
inline double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
