#pragma once
// Opening attached files with the desktop's program for them, after a warning
// for file types that can run code.
#include <QString>
#include <QStringList>
#include <functional>

// The masks of file types that can run code when opened ("*.exe;*.desktop;...").
extern const QString DangerousFileMasks;
bool IsDangerousFile(const QString &FileName);

// Opens a file (the default: the desktop's program, maximized).
using FileOpenFunction = std::function<void(const QString &fileName)>;

// Opens Files (attachment entries: plain paths or content-id references).
// With Confirm and Masks other than "-", the user is asked first when Masks is
// empty or a file matches Masks (masks separated by "," or ";"), with a
// warning line when one of them is dangerous. A missing file is reported.
void LaunchFiles(const QStringList &Files, bool Confirm, const QString &Masks,
                 const FileOpenFunction &Opener = FileOpenFunction());
void LaunchFile(const QString &File, bool Confirm, const QString &Masks,
                const FileOpenFunction &Opener = FileOpenFunction());
