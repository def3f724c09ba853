// A hand-run walk through the ABO data with the member the walk-through client logged in as (scripts/walkthrough
// --abo drives it), against chat_walkthrough's server, over the client's own preferences and databases.
//
//   abo_walkthrough online --dir D --prefs F --data F
//       Loads alice's 120-note Abo12 plate page by page, saves a new note and changes one, deletes one, crosses one
//       out, loads Results and the dashboard; prints the lists and the cache entries.
//   abo_walkthrough offline --dir D --prefs F --data F
//       The same member with the server gone: the first page from the cache, the dashboard offline.

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "features/abo/abo_controller.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/walkthrough.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

// Has to name the plate seedAboWalkthrough fills; main also builds the name of the first cache
// entry it prints from it.
const QString kPlate = QStringLiteral("Abo12");

// Gives one string per note in the list's own order; a note "tea" whose come is "x" becomes "tea
// <x>", and an empty come adds nothing.
QStringList contents(const QList<AboItem>& items)
{
    QStringList out;
    for (const AboItem& item : items)
        out << item.content + (item.come.isEmpty() ? QString() : QStringLiteral(" <") + item.come + QLatin1Char('>'));
    return out;
}

// The whole list, ten to a line, so the order can be checked by eye.
void printList(const QString& title, const QList<AboItem>& items)
{
    say(QStringLiteral("--- %1: %2 notes ---").arg(title).arg(items.size()));
    const QStringList texts = contents(items);
    // mid() stops at the end of the list, so 25 notes give rows of 10, 10 and 5, and an empty list
    // prints its title only.
    for (qsizetype i = 0; i < texts.size(); i += 10)
        say(QStringLiteral("  ") + texts.mid(i, 10).join(QStringLiteral(" | ")));
}

// Prints the controller's state for one plate without loading anything, so the load has to be
// finished first. The flags show as 1 or 0, and error=- means there is none.
void printPlate(const AboController& abo, const QString& plate)
{
    say(QStringLiteral("%1: %2 held, hasMore=%3 usingCache=%4 error=%5")
            .arg(plate)
            .arg(abo.itemsOf(plate).size())
            .arg(abo.hasMoreOf(plate))
            .arg(abo.usingCacheOf(plate))
            .arg(abo.errorOf(plate).value_or(QStringLiteral("-"))));
}

// Reads the stored entry straight from AppPrefs rather than through the controller, so it shows
// what was really written. The shape of the JSON, not the name, decides how it is printed.
void printCache(const QString& name)
{
    const std::optional<QString> text = AppPrefs::getCachedJson(name);
    if (!text) {
        say(QStringLiteral("cache %1: none").arg(name));
        return;
    }
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    // A plate's entry is an array of notes; the dashboard's is an object and is counted below.
    if (value.is_array()) {
        QList<AboItem> items;
        for (const auto& element : value)
            items << AboItem::fromJson(element);
        printList(QStringLiteral("cache ") + name, items);
        return;
    }
    // A key the object lacks counts as an empty array and prints as 0.
    say(QStringLiteral("cache %1: %2 values, %3 bases")
            .arg(name)
            .arg(value.value("values", nlohmann::ordered_json::array()).size())
            .arg(value.value("bases", nlohmann::ordered_json::array()).size()));
}

void printDashboard(const AboController& abo)
{
    const AboController::Dashboard board = abo.dashboard();
    say(QStringLiteral("dashboard: %1 bases, %2 values, offline=%3 error=%4")
            .arg(board.bases.size())
            .arg(board.values.size())
            .arg(board.offline)
            .arg(board.error.value_or(QStringLiteral("-"))));
    if (const std::optional<HappyValueItem> latest = abo.latest())
        say(QStringLiteral("  latest value=%1 person=%2 hobby=%3").arg(latest->value, latest->person, latest->hobby));
    const QList<QStringList> series = abo.dimensionSeries();
    const QList<QStringList> labels = abo.dimensionLabels();
    // Only the first dimension is printed; both lists are tested because [0] needs an element.
    if (!series.isEmpty() && !labels.isEmpty())
        say(QStringLiteral("  value series %1, labels %2").arg(series[0].join(u','), labels[0].join(u',')));
}

// Only words the outcome: a FAILED step neither stops the walk nor changes the exit code.
QString checked(bool ok, const QString& step)
{
    return step + (ok ? QStringLiteral(": done") : QStringLiteral(": FAILED"));
}

// Searches only the notes the controller holds, case-sensitively, and returns a copy of the first
// match that the caller may edit. Without a match it returns a default AboItem.
AboItem noteAt(const AboController& abo, const QString& prefix)
{
    for (const AboItem& item : abo.itemsOf(kPlate)) {
        if (item.content.startsWith(prefix))
            return item;
    }
    return {};
}

// The pages are loaded before the changes because noteAt finds only held notes.
void online(AboController& abo)
{
    for (int page = 1; page <= 3; ++page) {
        runVoidTask(abo.loadPlate(kPlate, page));
        printPlate(abo, kPlate);
    }
    printList(kPlate, abo.itemsOf(kPlate));

    AboItem fresh;
    fresh.username = AppPrefs::username();
    fresh.content = QStringLiteral("Walk-through note");
    fresh.state = 1;
    fresh.token = abo.newToken();
    say(checked(runVoidTask(abo.saveItem(kPlate, fresh)), QStringLiteral("save new")));
    // The texts come from the seed, where note i has shape i % 8 and number 120 - i: i = 4 gives
    // "北京 116", i = 2 "Apple 118" and i = 1 "banana 119". Changing the shapes or the count there
    // means changing these prefixes too.
    AboItem changed = noteAt(abo, QStringLiteral("北京 116"));
    changed.content = QStringLiteral("北京 116 (changed)");
    changed.state = 2;
    say(checked(runVoidTask(abo.saveItem(kPlate, changed)), QStringLiteral("save changed")));
    say(checked(runVoidTask(abo.deleteItem(kPlate, noteAt(abo, QStringLiteral("Apple 118")))),
                QStringLiteral("delete")));
    say(checked(runVoidTask(abo.finishItem(kPlate, noteAt(abo, QStringLiteral("banana 119")))),
                QStringLiteral("cross out")));
    printPlate(abo, kPlate);
    printList(kPlate + QStringLiteral(" after the changes"), abo.itemsOf(kPlate).mid(0, 20));

    // Loaded after the cross-out, so whatever that step did to this plate shows in the list.
    runVoidTask(abo.loadPlate(QStringLiteral("Results"), 1));
    printPlate(abo, QStringLiteral("Results"));
    printList(QStringLiteral("Results"), abo.itemsOf(QStringLiteral("Results")));
    runVoidTask(abo.loadDashboard());
    printDashboard(abo);
}

// Depends on an earlier online run over the same --prefs and --data folders, which leaves the
// cache this phase reads.
void offline(AboController& abo)
{
    runVoidTask(abo.loadPlate(kPlate, 1));
    printPlate(abo, kPlate);
    printList(kPlate + QStringLiteral(" (offline)"), abo.itemsOf(kPlate));
    runVoidTask(abo.loadDashboard());
    printDashboard(abo);
}

} // namespace

// Returns 0 once the phase has run, 1 when client.env or the sign-in fails, and 2 for a wrong
// phase.
int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument(QStringLiteral("phase"), QStringLiteral("online or offline"));
    // This call also processes the command line, so arguments can be read only after it.
    const QString host = parseWalkthroughClient(args, app);
    const QString phase = args.positionalArguments().value(0);
    // A missing phase reads as an empty string and lands here too; showHelp ends the process.
    if (phase != u"online" && phase != u"offline")
        args.showHelp(2);
    if (host.isEmpty())
        return 1;
    FakePlugins plugins;
    if (!signInChatMember(args.value(QStringLiteral("prefs")), args.value(QStringLiteral("data")), host,
                          kWalkthroughAlice))
        return 1;
    say(QStringLiteral("=== %1 as %2 against %3").arg(phase, AppPrefs::username(), host));

    AboController abo;
    if (phase == u"online")
        online(abo);
    else
        offline(abo);
    // The member's name is written out here and must match kWalkthroughAlice, giving
    // "abo_list_Abo12_alice".
    printCache(QStringLiteral("abo_list_") + kPlate + QStringLiteral("_alice"));
    printCache(QStringLiteral("abo_list_Results_alice"));
    printCache(AboController::dashboardCacheName(AppPrefs::username(), AppPrefs::username()));
    shutdownDatabases();
    return 0;
}
