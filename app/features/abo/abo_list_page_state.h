#pragma once

#include "features/abo/abo_note_list_model.h"
#include "features/abo/abo_page_services.h"
#include "models/abo_plate.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The plate list page of one plate of one member (the own, or another's): the notes as the controller holds them,
// paging, search, the plate menu, and on the own plates multi-select with delete and cross-out. The crossed-out
// set comes from the preferences and only shrinks here. Toasts, dialogs and navigation leave through signals and
// properties the view follows. UI thread.
class AboListPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // From the route or the home page, fixed once the page is built. username: empty for the own member.
    Q_PROPERTY(AboPlate plate READ plate WRITE setPlate NOTIFY pageChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(bool viewingOther READ viewingOther NOTIFY pageChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY pageChanged)
    Q_PROPERTY(bool canCrossOut READ canCrossOut NOTIFY pageChanged)
    Q_PROPERTY(AboNoteListModel* rows READ rows CONSTANT)
    // "[ n ]" while notes are held; empty otherwise.
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY listChanged)
    // No notes held and no load running: the view shows emptyText instead of the list.
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    // The add button's permission check passed on another member's plate (the view follows its gate).
    Q_PROPERTY(bool addAllowed READ addAllowed WRITE setAddAllowed NOTIFY listChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY marksChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY marksChanged)
    Q_PROPERTY(int pageCounter READ pageCounter NOTIFY pageCounterChanged)
    // The question on screen: "", "delete" or "crossOut".
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(int rowPitch READ rowPitch CONSTANT)
    Q_PROPERTY(int loadMoreDistance READ loadMoreDistance CONSTANT)

public:
    // A row is 44 px high with 2 px above and below.
    static constexpr int kRowPitch = 48;
    // The next page is asked for when the list is scrolled within this distance of its end.
    static constexpr int kLoadMoreDistance = 200;

    explicit AboListPageState(QObject* parent = nullptr);
    // Tests: services of their own; call start() after setting plate and username.
    AboListPageState(AboPageServices services, QObject* parent = nullptr);

    AboPlate plate() const { return m_plate; }
    void setPlate(const AboPlate& plate);
    QString username() const { return m_username; }
    void setUsername(const QString& username);
    QString title() const { return m_plate.displayTitle(); }
    bool viewingOther() const;
    bool canEdit() const;
    bool canCrossOut() const { return m_plate.canCrossOut; }
    AboNoteListModel* rows() { return &m_rows; }
    QString countText() const;
    bool loading() const;
    bool offline() const;
    bool showEmpty() const;
    QString emptyText() const;
    bool addAllowed() const { return m_addAllowed; }
    void setAddAllowed(bool allowed);
    bool multiSelect() const { return m_multiSelect; }
    bool allSelected() const;
    int pageCounter() const { return m_pageCounter; }
    QString dialog() const { return m_dialog; }
    int rowPitch() const { return kRowPitch; }
    int loadMoreDistance() const { return kLoadMoreDistance; }
    QSet<qint64> crossedOut() const { return m_crossedOut; }
    QSet<qint64> selection() const { return m_selection; }

    // The preference key of the crossed-out set.
    QString crossedOutKey() const;

    // Reads the crossed-out set and loads page 1.
    void start();
    QCoro::Task<> loadFirstPage();

    Q_INVOKABLE void scrolledNearEnd();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void tapRow(int row);
    Q_INVOKABLE void longPressRow(int row);
    Q_INVOKABLE void setRowSelected(int row, bool selected);
    Q_INVOKABLE void toggleSelectAll();
    Q_INVOKABLE void cancelMultiSelect();
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void chooseMenu(const QString& key);
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void askCrossOut();
    Q_INVOKABLE void answerDelete(bool ok);
    // 0 cancel, 1 cross out, 2 delete.
    Q_INVOKABLE void answerCrossOut(int answer);
    Q_INVOKABLE int menuLeft(double windowWidth) const;
    // The note of a row for the editor (an AboItem).
    Q_INVOKABLE QVariant itemAt(int row) const;

    // The steps behind the invokables, for tests.
    QCoro::Task<> loadMore();
    QCoro::Task<> runRefresh();
    QCoro::Task<> runDelete();
    QCoro::Task<> runCrossOut();
    QCoro::Task<QVariantList> menuEntries();
    QCoro::Task<> runOpenMenu();

    void classBegin() override;
    void componentComplete() override { start(); }

signals:
    void pageChanged();
    void listChanged();
    void marksChanged();
    void pageCounterChanged();
    void dialogChanged();
    void toastRequested(const QString& message);
    // item: the note to edit, or nothing for a new one.
    void editorRequested(const QVariant& item);
    void scrollToRequested(int row);
    void menuReady(const QVariantList& entries);
    void navigationRequested(const QString& location);
    void happyTestRequested();
    void refreshEnded();

private:
    AboController* controller() const;
    QString member() const;
    QList<AboItem> items() const;
    QList<AboItem> selectedNotes() const;
    void sync();
    void setPageCounter(int counter);
    void setMultiSelect(bool on);
    void setDialog(const QString& dialog);
    void leaveMultiSelect();
    void readCrossedOut();
    void writeCrossedOut();

    AboPageServices m_services;
    AboNoteListModel m_rows;
    AboPlate m_plate;
    QString m_username;
    QSet<qint64> m_selection;
    QSet<qint64> m_crossedOut;
    bool m_multiSelect = false;
    int m_pageCounter = 1;
    QString m_dialog;
    bool m_started = false;
    bool m_addAllowed = false;
};
