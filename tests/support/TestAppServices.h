#pragma once
#include "ScopedService.h"
#include "platform/AppServices.h"
#include <QStringList>

// AppServices for tests: keeps the debug log lines ("[routine] text") and uses
// a settings folder of the test's choosing. It is the program's appServices
// while it lives (the previous one comes back).
class TestAppServices : public AppServices {
public:
    explicit TestAppServices(const QString &settingsFolder = QString());

    void AddToDebugLog(const QString &text, const QString &routine) override;
    QString SettingsFolder(const QString &fileName = QString()) const override;
    int ProcessingCancelled() const override { return m_cancelled; }
    void SetProcessingCancelled(int value) override { m_cancelled = value; }
    void ShowProgress(const QString &caption, int maximum, bool cancellable = true) override;
    bool progressCancellable = true;
    // Every progress caption and text shown, and how often the display was hidden.
    QStringList progressCaptions;
    QStringList progressTexts;
    int progressHides = 0;
    void UpdateProgress(int position, const QString &text) override;
    void HideProgress() override
    {
        m_progressVisible = false;
        ++progressHides;
    }
    void HideSplash() override {}
    void SetApplicationTitle(const QString &title) override { titles << title; }
    void ResetApplicationTitle() override { ++titleResets; }
    QString XMailerText() const override { return xMailer; }
    // The titles set, how often the title was put back, and the X-Mailer text.
    QStringList titles;
    int titleResets = 0;
    QString xMailer;

    QStringList log;
    QString settingsFolder;
    bool m_progressVisible = false;
    int progressMax = 0;
    int progressPos = 0;
    // When set, UpdateProgress sets the cancelled flag once the position reaches it.
    int cancelAtPosition = -1;
    // True when any log line contains the text.
    bool logContains(const QString &text) const;

private:
    int m_cancelled = Running;
    ScopedService<AppServices> m_scope;
};
