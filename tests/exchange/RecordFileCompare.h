#pragma once
// The fields in which two records of record files differ, by name (empty
// when they are the same): what a file read, written and read again must
// not show (RoundTrip). Used by the record file tests and the record-file
// fuzz target.
#include "exchange/RecordFiles.h"

#include <QStringList>

namespace RecordFileCompare {

template <class T>
void Field(QStringList &out, const char *name, const T &a, const T &b)
{
    if (!(a == b))
        out << QLatin1String(name);
}

// The fields responses and quick texts share.
template <class Record>
void TextItemFields(QStringList &d, const Record &a, const Record &b)
{
    Field(d, "Type", a.Type, b.Type);
    Field(d, "Name", a.Name, b.Name);
    Field(d, "Description", a.Description, b.Description);
    Field(d, "Field", a.Field.Name, b.Field.Name);
    Field(d, "Plain.BodyType", a.Plain.BodyType, b.Plain.BodyType);
    Field(d, "Plain.Body", a.Plain.Body, b.Plain.Body);
    Field(d, "HTML.BodyType", a.HTML.BodyType, b.HTML.BodyType);
    Field(d, "HTML.Body", a.HTML.Body, b.HTML.Body);
    Field(d, "Attachments", a.Attachments, b.Attachments);
    Field(d, "RelevantProfiles", a.RelevantProfiles, b.RelevantProfiles);
    Field(d, "RelevantProducts", a.RelevantProducts, b.RelevantProducts);
    Field(d, "Shortcut", a.Shortcut, b.Shortcut);
}

inline QStringList Differences(const ResponseFileRecord &a, const ResponseFileRecord &b)
{
    QStringList d;
    TextItemFields(d, a, b);
    Field(d, "Plain.Subject", a.Plain.Subject, b.Plain.Subject);
    Field(d, "HTML.Subject", a.HTML.Subject, b.HTML.Subject);
    Field(d, "AppendOriginalMsg", a.AppendOriginalMsg, b.AppendOriginalMsg);
    Field(d, "WebFormFields", a.WebFormFields, b.WebFormFields);
    Field(d, "WebFormDelimiter", a.WebFormDelimiter, b.WebFormDelimiter);
    Field(d, "WebFormReplyEmail", a.WebFormReplyEmail, b.WebFormReplyEmail);
    Field(d, "WebFormReplyFullName", a.WebFormReplyFullName, b.WebFormReplyFullName);
    Field(d, "WebFormSubject", a.WebFormSubject, b.WebFormSubject);
    Field(d, "Rules", a.Rules, b.Rules);
    Field(d, "RulesUsage", a.RulesUsage, b.RulesUsage);
    return d;
}

inline QStringList Differences(const QuickTextFileRecord &a, const QuickTextFileRecord &b)
{
    QStringList d;
    TextItemFields(d, a, b);
    Field(d, "Path", a.Path, b.Path);
    Field(d, "Keywords", a.Keywords, b.Keywords);
    Field(d, "AutoText", a.AutoText, b.AutoText);
    return d;
}

inline QStringList Differences(const ContactFileRecord &a, const ContactFileRecord &b)
{
    QStringList d;
    Field(d, "Sender.Name", a.Sender.Name, b.Sender.Name);
    Field(d, "Sender.Address", a.Sender.Address, b.Sender.Address);
    Field(d, "Email2", a.Email2, b.Email2);
    Field(d, "Email3", a.Email3, b.Email3);
    Field(d, "CustomFields", a.CustomFields, b.CustomFields);
    Field(d, "FirstName", a.Address.FirstName, b.Address.FirstName);
    Field(d, "LastName", a.Address.LastName, b.Address.LastName);
    Field(d, "Company", a.Address.Company, b.Address.Company);
    Field(d, "Address", a.Address.Address, b.Address.Address);
    Field(d, "Country", a.Address.Country, b.Address.Country);
    Field(d, "Phone", a.Address.Phone, b.Address.Phone);
    Field(d, "Mobile", a.Address.Mobile, b.Address.Mobile);
    Field(d, "Fax", a.Address.Fax, b.Address.Fax);
    Field(d, "Comments", a.Comments, b.Comments);
    return d;
}

// Record written to Path and read back: the fields in which what was read
// differs from it; "(not written)" or "(not read back)" when either fails.
template <class Record>
QStringList RoundTrip(const Record &record, bool (*write)(const QString &, const Record &),
                      bool (*read)(const QString &, Record &), const QString &path)
{
    if (!write(path, record))
        return QStringList{QStringLiteral("(not written)")};
    Record again;
    if (!read(path, again))
        return QStringList{QStringLiteral("(not read back)")};
    return Differences(record, again);
}

} // namespace RecordFileCompare
