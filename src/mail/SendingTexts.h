#pragma once
// Small text routines of the sending road: names of the sending methods,
// the charset parameter of a content type, the parts of an address text,
// and the notes that tell when a failed Outbox message is tried again.
// General text routines (deleting a text, dropping or keeping the first
// characters) are the shared ones of shared/GeneralRoutines.h.

#include "platform/DateTime.h"
#include <QString>

// 1 "Local Mail Program", 3 "Mail Account", 4 "SMTP", 5 "SMTP Server"; any other code Default.
QString SendMethodToName(int Code, const QString &Default);
// "; charset=" + the set in double quotes; empty for an empty set or "-".
QString GetCharsetParameter(const QString &CharSet);
// Trimmed; empty when it holds "@"; one leading and one trailing double quote
// removed (a name quoted by FormatNameAddress also loses its escapes).
QString CleanNamePart(const QString &S);
// S unchanged without "<"; else every ">" removed, everything up to and
// including the first "<" removed, trimmed.
QString ExtractAddressPart(const QString &S);
// CleanNamePart of the text before the first "<" (of the whole text when
// there is none).
QString ExtractDisplayNamePart(const QString &S);

// The "Sending Error" window's heading for a message that was sent, with a
// warning (its copy could not be filed in the Sent folder).
QString SentWithWarningHeading();

// ---- How a failed Outbox message waits -------------------------------------------
// The end of a failed message's error says when it is tried again.

// " (next attempt after <date and time>)": the sending timer tries it then.
QString NextAttemptNote(SerialDateTime When);
// " (not tried again until the message is edited or queued anew, or the sending
// settings are changed)": the message waits; other settings may get it through.
QString RefusedForGoodNote();
// Whether an Outbox error ends with RefusedForGoodNote.
bool RefusedForGood(const QString &LastError);
// The error without its RefusedForGoodNote, for a list whose heading says it.
QString WithoutRefusedForGoodNote(const QString &LastError);
// ". Already delivered to: <addresses>, who will not receive it twice": the
// part of an error that names who has the message already.
QString AlreadyDeliveredNote(const QStringList &Addresses);
// Whether an Outbox error names recipients who have the message.
bool PartlyDelivered(const QString &LastError);
// An Outbox error as the windows show it now. While sending is paused, or
// "Automatically send messages every" is off, no timer tries a message: its
// next-attempt note gives way to one that says it waits for Send Messages.
QString OutboxErrorShown(const QString &LastError);
