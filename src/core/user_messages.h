#pragma once
// Messages for the user from code without windows. The workstation installs a handler that shows
// a message box; tests install one that records or answers; without a handler messages are logged.
#include <QString>

#include <functional>

enum class MessageKind { Information, Warning, Error, Question };

// Returns true for "Yes" (questions) or "OK".
using MessageHandler = std::function<bool(MessageKind kind, const QString& title, const QString& text)>;

void SetMessageHandler(MessageHandler handler);
bool ShowUserMessage(MessageKind kind, const QString& title, const QString& text);
