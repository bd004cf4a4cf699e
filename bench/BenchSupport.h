#pragma once
// Quiet stand-ins for the main window's services in the benchmark programs.
#include "ScopedService.h"
#include "platform/AppServices.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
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
    QString OpenFile(const QString &, const QString &, const QString &) override { return QString(); }
    QStringList OpenFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString SaveFile(const QString &, const QString &, const QString &, const QString &) override { return QString(); }
    QString ChooseFolder(const QString &, const QString &) override { return QString(); }
    bool TrustCertificate(const CertificateDetails &) override { return false; }
};

// The middle value of a run's figures.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

inline double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
