/*
 * Keeps one process-wide counter for C++ and QML, whose change signal lets open pages decide
 * again.
 */
#include "permission_version.h"

#include <QJSEngine>

PermissionVersion& PermissionVersion::instance()
{
    static PermissionVersion* version = new PermissionVersion;
    return *version;
}

PermissionVersion* PermissionVersion::create(QQmlEngine*, QJSEngine*)
{
    // Otherwise the QML engine could take ownership and delete the shared object.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void PermissionVersion::raise()
{
    ++m_value;
    emit changed();
}
