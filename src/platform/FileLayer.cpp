#include "platform/FileLayer.h"
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <unistd.h>

namespace {
FileLayer g_fileSystem;
FileLayer *g_current = nullptr;
}

bool FileLayer::Write(QIODevice &device, const QByteArray &data) { return device.write(data) == data.size(); }

bool FileLayer::IsWritable(const QString &path) const
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool FileLayer::MayWriteFile(const QString &fileName) const
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || info.isDir())
        return false;
    return IsWritable(info.exists() ? info.absoluteFilePath() : info.absolutePath());
}

FileLayer &FileLayer::Current() { return g_current ? *g_current : g_fileSystem; }

void FileLayer::Install(FileLayer *layer) { g_current = layer; }
