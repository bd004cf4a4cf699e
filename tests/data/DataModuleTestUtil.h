#pragma once
#include "platform/Database.h"
#include "TestUtil.h"
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

// Runs raw statements on a database file without the program's storage layer,
// to build databases of earlier versions by hand.
inline void RunRawSql(const QString &file, const QStringList &statements)
{
    const QString name = QStringLiteral("raw-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A fresh folder with a trailing "/".
inline QString FolderOf(const QTemporaryDir &dir, const QString &sub = QString())
{
    QString path = dir.path() + QLatin1Char('/');
    if (!sub.isEmpty()) {
        path += sub + QLatin1Char('/');
        QDir().mkpath(path);
    }
    return path;
}
