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

// Logs "ERROR: " + message under the routine's name through AppServices.
void LogError(const QString &routine, const QString &message);
void LogError(const QString &routine, const std::exception &e);
