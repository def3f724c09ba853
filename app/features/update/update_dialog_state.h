#pragma once

#include "update_info.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "core/utils/clock.h"
#include "core/utils/timed_text.h"

#include <qcoro/qcorotask.h>

class InstallerPlatform;

// What the update dialog shows and does: the offer, then the download with its progress; a failed download
// returns to the offer and asks for a snack bar.
class UpdateDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by UpdateDialog::show")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString downloadingText READ downloadingText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString upgradeText READ upgradeText CONSTANT)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarTextChanged)

public:
    static constexpr qint64 kSnackBarMs = 4000;

    struct Setup {
        bool china = true; // the member's country is China (or none is stored)
        InstallerPlatform* platform = nullptr;
        QString tempRoot; // where the installer is downloaded
    };

    UpdateDialogState(UpdateInfo info, Setup setup, QObject* parent = nullptr);
    ~UpdateDialogState() override;

    QString title() const;
    QString description() const;
    QString downloadingText() const;
    QString cancelText() const;
    QString upgradeText() const;
    bool downloading() const { return m_downloading; }
    double progress() const { return m_progress; }
    QString progressText() const;
    QString snackBarText() const { return m_snackBar.text(); }
    bool isShown() const { return m_shown; }
    const UpdateInfo& info() const { return m_info; }

    // Starts the download and installation; ignored while a download runs.
    Q_INVOKABLE void upgrade();
    // Closes the offer; nothing is downloaded.
    Q_INVOKABLE void cancel();

signals:
    void downloadingChanged();
    void progressChanged();
    void snackBarTextChanged();
    void closeRequested();

private:
    QCoro::Task<> downloadAndInstall();
    void failurePath();
    void setDownloading(bool downloading);
    void setProgress(double progress);
    void showSnackBar(const QString& text);

    UpdateInfo m_info;
    Setup m_setup;
    bool m_shown = true;
    bool m_downloading = false;
    double m_progress = 0;
    TimedText m_snackBar;
};
