/*
 * Reads and writes plain text through Qt's application-wide clipboard, which needs a live
 * QGuiApplication.
 */
#include "plugins/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void QtClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QString QtClipboard::text() const { return QGuiApplication::clipboard()->text(); }
