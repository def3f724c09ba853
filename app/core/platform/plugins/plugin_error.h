#pragma once

#include <QString>

#include <stdexcept>

// A native plug-in could not do what it was asked.
class PluginError : public std::runtime_error {
public:
    explicit PluginError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};
