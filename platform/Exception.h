#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

/// Base of every error the system raises; carries the message exactly as shown to the operator or logged.
class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

/// An error reported by the database layer (driver, server or statement).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

/// The database could not be reached: the link was lost, the server shut down or ended the session, or
/// a call did not end within the connection's time limit. The session is closed and never used again;
/// the next use of the connection opens a new one.
class EDatabaseConnectionLost : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

/// A text that does not convert to the asked type (a Boolean or a number read from a settings file).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

/// Stops an operation that has already told the user why (a refusal shown in a box): callers that
/// report errors let it pass silently.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

/// The message of any exception, as the operator should see it.
QString ExceptionMessage(const std::exception& e);
