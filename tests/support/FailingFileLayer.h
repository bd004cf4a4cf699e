#pragma once
#include "platform/FileLayer.h"
#include <QDir>
#include <QIODevice>
#include <QStringList>

// A file layer for tests, installed while it lives: a save writes its first
// FailAfterBytes bytes and then fails, as a full disk or a lost network share
// does (negative: writes succeed); paths at or below a read-only folder are
// not writable, whoever runs the test.
class FailingFileLayer : public FileLayer {
public:
    FailingFileLayer() { FileLayer::Install(this); }
    ~FailingFileLayer() override { FileLayer::Install(nullptr); }
    FailingFileLayer(const FailingFileLayer &) = delete;
    FailingFileLayer &operator=(const FailingFileLayer &) = delete;

    qint64 FailAfterBytes = -1;
    QStringList ReadOnlyFolders;
    int FailedWrites = 0;

    bool Write(QIODevice &device, const QByteArray &data) override
    {
        if (FailAfterBytes < 0 || data.size() <= FailAfterBytes)
            return FileLayer::Write(device, data);
        device.write(data.left(FailAfterBytes));
        ++FailedWrites;
        return false;
    }
    bool IsWritable(const QString &path) const override
    {
        const QString p = QDir::cleanPath(path);
        for (const QString &folder : ReadOnlyFolders) {
            const QString f = QDir::cleanPath(folder);
            if (p == f || p.startsWith(f + QLatin1Char('/')))
                return false;
        }
        return FileLayer::IsWritable(path);
    }
};
