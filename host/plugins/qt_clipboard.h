#pragma once

#include "core/platform/plugins/clipboard.h"

// The desktop's clipboard through Qt.
class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};
