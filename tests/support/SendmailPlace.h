#pragma once
// The sendmail program as a test wants it, for the life of the object: a
// private folder that holds one (Present) or none is where a send looks for
// it, first on PATH, whose folders that hold one are left out. The program
// present is a script that takes the message and ends well, or the script
// given (its text after the "#!/bin/sh" line).

#include "mail/LocalMailProgram.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SendmailPlace {
public:
    explicit SendmailPlace(bool Present) : SendmailPlace(Present, QByteArray("exit 0\n")) {}
    explicit SendmailPlace(const QByteArray &Script) : SendmailPlace(true, Script) {}
    SendmailPlace(bool Present, const QByteArray &Script)
    {
        folders << dir.path();
        if (Present) {
            QFile program(dir.path() + QStringLiteral("/sendmail"));
            EXPECT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n" + Script);
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        SetSendmailFolders(&folders);
        oldPath = qgetenv("PATH");
        // The other programs stay where they are found.
        QStringList path{dir.path()};
        for (const QString &entry : QString::fromLocal8Bit(oldPath).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!QFileInfo(entry + QStringLiteral("/sendmail")).isExecutable())
                path << entry;
        qputenv("PATH", path.join(QLatin1Char(':')).toLocal8Bit());
    }
    ~SendmailPlace()
    {
        qputenv("PATH", oldPath);
        SetSendmailFolders(nullptr);
    }

private:
    QTemporaryDir dir;
    QStringList folders;
    QByteArray oldPath;
};
