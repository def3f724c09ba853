#pragma once

#include "features/chat/chat_models.h"

#include <nlohmann/json.hpp>

// A sent message as the server's chat store gives it to the addressee (offline sync) and to the sender's
// delivery check.
inline nlohmann::ordered_json offlineEntry(const ChatMessage& sent, const QString& to)
{
    return {{"message_id", sent.messageId.toStdString()},
            {"chatName", sent.sender.toStdString()},
            {"sender", sent.sender.toStdString()},
            {"nickname", sent.sender.toStdString()},
            {"whos", to.toStdString()},
            {"chatType", 0},
            {"msgType", sent.msgType},
            {"msg", sent.msg.toStdString()},
            {"inOrOut", 1},
            {"state", 1},
            {"create_time", sent.createTime}};
}
