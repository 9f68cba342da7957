/*
 * Keeps one message handler and passes each message to it. With none set, the message is logged as
 * "title: text" and the answer is false.
 */
#include "core/user_messages.h"

#include "core/log.h"

namespace {
MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}
}  // namespace

void SetMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

bool ShowUserMessage(MessageKind kind, const QString& title, const QString& text)
{
    if (handler())
        return handler()(kind, title, text);
    WriteLog(title + QStringLiteral(": ") + text);
    return false;
}
