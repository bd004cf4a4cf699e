#pragma once
#include "DataModuleFixture.h"
#include "FixedClock.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/RecordRoutines.h"
#include "data/AttachmentSets.h"
#include "data/MessageRecords.h"
#include "platform/RegistryStore.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The shared data-module fixture with the record services bound.
class MessageDbTest : public DataModuleFixture {
protected:
    void BeforeOpen() override
    {
        Options().DisableStatistics = false;
        Options().PendingMessageFolder.clear();
    }

    // A file of the user's, outside the database folder.
    QString userFile(const QString &name, const QByteArray &content)
    {
        const QString path = dir.path() + QStringLiteral("/user/") + name;
        WriteTestFile(path, content);
        return path;
    }

    static OutgoingMessage plainMessage(const QString &subject, const QString &body)
    {
        return MakeOutgoingMessage(subject, body, QString(), false, QStringLiteral("utf-8"), false);
    }
    static SmtpAddress sender(const QString &address = QStringLiteral("ann@example.com"),
                               const QString &name = QStringLiteral("Ann Lee"))
    {
        return MakeSmtpAddress(address, name);
    }

    // Stores a plain Inbox message and leaves the Inbox on it.
    bool addInbox(const QString &subject, const QStringList &attachments = {}, bool read = false,
                  bool pending = false, const QString &body = QStringLiteral("Hello there"))
    {
        return AddMessageToInbox({.To = {QStringLiteral("me@example.com")},
                                  .Header = QStringLiteral("X-Header: 1"),
                                  .Profile = 7,
                                  .Read = read,
                                  .Pending = pending,
                                  .MessageID = QStringLiteral("id-") + subject,
                                  .CopyAttachments = true,
                                  .Attachments = attachments,
                                  .Message = plainMessage(subject, body),
                                  .Sender = sender()});
    }

    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {})
    {
        return RowCount(table, where, params);
    }

    static QString str(Table *t, const char *field) { return t->FieldByName(QLatin1String(field)).AsString(); }
    static int num(Table *t, const char *field) { return t->FieldByName(QLatin1String(field)).AsInteger(); }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
};
