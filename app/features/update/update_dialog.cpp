/*
 * Builds the update dialog in the QML engine of the given view and ties it to that view. The
 * shorter show() fills in the app's own setup and calls the longer one, which returns null when
 * there is no engine or the dialog cannot be created.
 */
#include "update_dialog.h"

#include "core/platform/installer_platform.h"
#include "core/storage/app_prefs.h"

#include <QDebug>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

UpdateDialogState* UpdateDialog::show(QQuickItem* context, const UpdateInfo& info, UpdateDialogState::Setup setup)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        qWarning().noquote() << "[Update] no view to show the dialog on";
        return nullptr;
    }
    auto* state = new UpdateDialogState(info, std::move(setup));
    QQmlComponent component(engine);
    component.setData("import Marlowfen\nUpdateDialog {}\n", QUrl());
    QObject* object =
        component.createWithInitialProperties({{QStringLiteral("dialogState"), QVariant::fromValue(state)},
                                               {QStringLiteral("parent"), QVariant::fromValue(context)}},
                                              qmlContext(context));
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        qWarning().noquote() << "[Update] cannot create the dialog:" << component.errorString();
        // The state has no parent yet, so it is deleted by hand; object may be null here, which
        // delete accepts.
        delete object;
        delete state;
        return nullptr;
    }
    item->setParentItem(context);
    // setParentItem() only places the dialog on screen; this gives ownership. The view now owns
    // the dialog and the dialog its state, so closing deletes both and the returned pointer ends
    // with them.
    item->setParent(context);
    state->setParent(item);
    QObject::connect(state, &UpdateDialogState::closeRequested, item, &QObject::deleteLater);
    return state;
}

UpdateDialogState* UpdateDialog::show(QQuickItem* context, const UpdateInfo& info)
{
    return show(context, info,
                {AppPrefs::country() == QLatin1String("China"), &InstallerPlatform::current(), QDir::tempPath()});
}
