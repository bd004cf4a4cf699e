#pragma once
#include <QString>
#include <exception>

// Base of every exception the program raises itself. Routines raise inside and
// catch at their edge: the message goes to the debug log as "ERROR: " + message
// and, where the routine says so, to the user through the Prompter.
class EVandorError : public std::exception {
public:
    explicit EVandorError(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The shared library's general error.
class EError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// Raised only by StringToBoolean.
class EKFunctionError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// A text that does not convert to a number, date or time.
class EConvertError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// Database errors (engine failures, locks, damaged files).
class EDatabaseError : public EVandorError {
public:
    explicit EDatabaseError(const QString &message, int code = 0) : EVandorError(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// File and folder failures.
class EFileError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// The name of the routine a debug-log line comes from. It is a type of its
// own, so that a call cannot swap the routine's name and the text unnoticed:
//   Log(Routine("ProcessEntry"), "Start");
class Routine {
public:
    explicit Routine(const char *name) : m_name(QString::fromLatin1(name)) {}
    explicit Routine(const QString &name) : m_name(name) {}
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

// The text of an exception: the message of our own errors, what() of others.
QString ErrorText(const std::exception &e);

// One debug-log line under the routine's name, through AppServices.
void Log(const Routine &routine, const QString &text);
// "ERROR: " + message under the routine's name.
void LogError(const Routine &routine, const QString &message);
void LogError(const Routine &routine, const std::exception &e);
