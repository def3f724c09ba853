#pragma once

#include "update_dialog_state.h"
#include "update_info.h"

class QQuickItem;

// Opens the update dialog over a mounted view.
class UpdateDialog {
public:
    // Returns at once; the dialog covers `context` until "Cancel" (or until `context` goes). Gives the dialog's
    // state, null when it could not be shown.
    static UpdateDialogState* show(QQuickItem* context, const UpdateInfo& info);
    static UpdateDialogState* show(QQuickItem* context, const UpdateInfo& info, UpdateDialogState::Setup setup);
};
