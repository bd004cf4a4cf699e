#pragma once
#include <QString>

// What lower layers need of the application and its main window
// (Services().appServices). The application host (shell/ApplicationHost)
// implements it; tests install a double.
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
    virtual void ShowProgress(const QString &caption, int maximum, bool cancellable = true) = 0;
    virtual void UpdateProgress(int position, const QString &text = QString()) = 0;
    virtual void HideProgress() = 0;
    virtual int ProcessingCancelled() const = 0;
    virtual void SetProcessingCancelled(int value) = 0;

    // Splash screen.
    virtual void HideSplash() = 0;

    // The application's title (the main window's caption and the task bar
    // entry): a run in progress shows its state there, and puts it back.
    virtual void SetApplicationTitle(const QString &title) = 0;
    virtual void ResetApplicationTitle() = 0;

    // The X-Mailer text of outgoing mail; empty when none is sent.
    virtual QString XMailerText() const = 0;
};
