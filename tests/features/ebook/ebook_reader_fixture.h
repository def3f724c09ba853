#pragma once

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "features/ebook/ebook_reader_state.h"
#include "features/ebook/ebook_stores.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_ebook_library.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

// alice, who may read books, against a stand-in library holding book 7: a heading and 60 paragraphs anchored
// p1..p60, with a second heading before p31.
struct EbookReaderFixture : ::testing::Test {
    using json = nlohmann::ordered_json;
    static constexpr qint64 kBook = 7;
    static constexpr QSize kArea{390, 700};

    FakeClock clock;
    AccountFixture account;
    StandinServer server;
    StandinEbookLibrary library{server};
    std::unique_ptr<EbookReaderState> reader;
    QStringList toasts;
    int placeChecks = 0;
    qint64 book = kBook; // the book make() opens

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("alice"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        allowReading(1);
        json blocks = json::array();
        blocks.push_back(StandinEbookLibrary::block("heading", "Part One", "h1", 1));
        for (const json& b : StandinEbookLibrary::paragraphs(30, "p"))
            blocks.push_back(b);
        blocks.push_back(StandinEbookLibrary::block("heading", "Part Two", "h2", 1));
        json rest = StandinEbookLibrary::paragraphs(60, "p");
        for (std::size_t i = 30; i < rest.size(); ++i)
            blocks.push_back(rest[i]);
        library.chapters[kBook] = StandinEbookLibrary::chapterOf(kBook, "Walden", blocks);
    }
    void TearDown() override
    {
        reader.reset();
        // The closing writes end before the member's folder goes.
        EXPECT_TRUE(waitUntil([] { return EbookReaderState::writesRunning() == 0; }));
        runVoidTask(UserDao::instance().close());
    }

    void allowReading(qint64 canReadBook)
    {
        User user;
        user.username = QStringLiteral("alice");
        ASSERT_TRUE(runVoidTask(UserDao::instance().saveUser(user)));
        UserPerm perm;
        perm.username = user.username;
        perm.canReadBook = canReadBook;
        ASSERT_TRUE(runVoidTask(UserDao::instance().saveUserPerm(perm)));
    }

    EbookReaderState& make()
    {
        reader = std::make_unique<EbookReaderState>();
        reader->setBookId(book);
        placeChecks = 0;
        QObject::connect(reader.get(), &EbookReaderState::toastRequested,
                         [this](const QString& text) { toasts << text; });
        QObject::connect(reader.get(), &EbookReaderState::serverPlaceChecked, [this] { ++placeChecks; });
        return *reader;
    }
    // Opens the book in an area of kArea and waits for its pages and the server's place.
    EbookReaderState& open()
    {
        EbookReaderState& r = make();
        r.layoutArea(kArea.width(), kArea.height());
        EXPECT_TRUE(runVoidTask(r.open(nullptr)));
        EXPECT_TRUE(waitUntil([&] { return placeChecks > 0; }));
        laidOut();
        return r;
    }
    void laidOut()
    {
        EXPECT_TRUE(waitUntil([&] { return !reader->paginating() && reader->pageCount() > 0; }));
    }
    QStringList actions() const
    {
        QStringList out;
        for (const StandinRequest& r : server.requests())
            out << r.method + " " + r.queryValue(QStringLiteral("action"));
        return out;
    }
    QString storedPlace() const { return AppPrefs::value(EbookStores::placeKey(book)).toString(); }
    // Lets started store writes and server calls end.
    void drain()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};
