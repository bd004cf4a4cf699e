#pragma once
#include <QString>

// What lower layers need of the main window. The main window implements it;
// tests install a double. Until a main window exists, a quiet default serves.
class AppServices {
public:
    // Processing-cancelled values polled by long operations.
    enum ProcessingState { Running = 0, Paused = 1, Cancelled = 2 };

    virtual ~AppServices() = default;

    // Debug log: one line with the calling routine's name.
    virtual void AddToDebugLog(const QString &text, const QString &routine) = 0;

    // The settings folder (which is the database folder, ending in "/") + FileName.
    virtual QString SettingsFolder(const QString &fileName = QString()) const = 0;

    // Progress display of long operations.
    // Cancellable false shows the display without its Cancel button.
    virtual void ShowProgress(const QString &caption, int maximum, bool cancellable = true)
    {
        Q_UNUSED(caption) Q_UNUSED(maximum) Q_UNUSED(cancellable)
    }
    virtual void UpdateProgress(int position, const QString &text = QString()) { Q_UNUSED(position) Q_UNUSED(text) }
    virtual void HideProgress() {}
    virtual int ProcessingCancelled() const { return Running; }
    virtual void SetProcessingCancelled(int value) { Q_UNUSED(value) }

    // Splash screen.
    virtual void HideSplash() {}

    // The application's title (the main window's caption and the task bar
    // entry): a run in progress shows its state there, and puts it back.
    virtual void SetApplicationTitle(const QString &title) { Q_UNUSED(title) }
    virtual void ResetApplicationTitle() {}

    // The X-Mailer text of outgoing mail; empty without a main window.
    virtual QString XMailerText() const { return QString(); }

    static AppServices &instance();
    // Installs a service provider (not owned); nullptr restores the default.
    static void setInstance(AppServices *services);
};
