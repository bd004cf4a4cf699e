#include "PythonModules.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

QString PythonWithModule(const QString &Module)
{
    static QHash<QString, QString> found;
    const auto known = found.constFind(Module);
    if (known != found.constEnd())
        return known.value();
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    QString result;
    for (const QString &python : candidates) {
        if (!QFileInfo::exists(python))
            continue;
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + Module});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            result = python;
            break;
        }
    }
    found.insert(Module, result);
    return result;
}
