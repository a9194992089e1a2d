#pragma once
#include <QString>
#include <stdexcept>

// The one error type that propagates: its message names the file and the cause.
class ELooplineError : public std::runtime_error {
  public:
    explicit ELooplineError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};
