/*
 * Checks how text from messages and server paths becomes an address, and when such text may be
 * read as a local file. imageUrl puts picture bodies below /images/, rootUrl joins paths to the
 * server root, and isOwnLocalFile decides on local paths. The rule behind both address functions
 * is that text adds a path to the known server and changes the host only when it is a complete
 * http or https address. An empty URL means that the text names nothing.
 */
#include "core/config/app_config.h"
#include "core/network/body_address.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The root has no slash at its end, so the expected texts add their own.
QString root() { return AppConfig::rootUrl(QStringLiteral("srv.example")); }

} // namespace

TEST(BodyAddressTest, PictureBodiesReachOnlyTheServerOrAnHttpAddress)
{
    const struct {
        const char* body;
        QString expected;
    } cases[] = {
        {"a.jpg", root() + "/images/a.jpg"},
        {"chat/2024/a b.jpg", root() + "/images/chat/2024/a b.jpg"},
        // "/images/" joins the root once, not below "/images/" again.
        {"/images/chat/a.jpg", root() + "/images/chat/a.jpg"},
        {"/other/a.jpg", root() + "/images/other/a.jpg"},
        {"http://cdn.example/a.jpg", "http://cdn.example/a.jpg"},
        {"https://cdn.example/a.jpg?x=1", "https://cdn.example/a.jpg?x=1"},
        // No body moves the host.
        {"@evil.net/a.jpg", root() + "/images/@evil.net/a.jpg"},
        {":81/a.jpg", root() + "/images/:81/a.jpg"},
        {".evil.net/", root() + "/images/.evil.net/"},
        {"//evil.net/a.jpg", root() + "/images/evil.net/a.jpg"},
        {"../../etc/passwd", root() + "/etc/passwd"},
        // Texts that only look like addresses name nothing.
        {"httpx://evil.net/a.jpg", ""},
        {"http:evil", ""},
        {"http://", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = BodyAddress::imageUrl(QStringLiteral("srv.example"), QString::fromUtf8(c.body));
        // toString() gives the readable form, so the blank in "a b.jpg" is compared as a blank and
        // not as %20.
        EXPECT_EQ(url.toString(), c.expected) << c.body;
        if (!url.isEmpty()) {
            EXPECT_TRUE(url.scheme() == "http" || url.scheme() == "https") << c.body;
        }
    }
}

TEST(BodyAddressTest, ThumbnailPathsJoinTheRootWithoutChangingTheHost)
{
    const struct {
        const char* path;
        QString expected;
    } cases[] = {
        {"/video/t.jpg", root() + "/video/t.jpg"},
        {"/images/t.jpg", root() + "/images/t.jpg"},
        // Appended as text "@x" would have become a user name and "evil.net" the host.
        {"@evil.net/t.jpg", root() + "/@evil.net/t.jpg"},
        {":81/t.jpg", root() + "/:81/t.jpg"},
        {".evil.net/", root() + "/.evil.net/"},
        {"https://cdn.example/t.jpg", "https://cdn.example/t.jpg"},
        {"blob:http://x/1", root() + "/blob:http://x/1"},
        {"ftp://evil.net/t.jpg", root() + "/ftp://evil.net/t.jpg"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = BodyAddress::rootUrl(QStringLiteral("srv.example"), QString::fromUtf8(c.path));
        EXPECT_EQ(url.toString(), c.expected) << c.path;
        if (!url.isEmpty()) {
            // The expected host is derived from the result: an address that starts with the root
            // must be on srv.example, and the one remaining case is the complete https address.
            EXPECT_EQ(url.host(), url.toString().startsWith(root()) ? "srv.example" : "cdn.example") << c.path;
        }
    }
}

TEST(BodyAddressTest, OnlyOwnMessagesReadFilesThisInstallationWroteOrQueued)
{
    QTemporaryDir ours;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(ours.isValid() && elsewhere.isValid());
    const auto touch = [](const QString& path) {
        // The "tmp" folder does not exist in a new temporary directory, and opening a file for
        // writing does not create its parent.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QString inOurs = ours.filePath("tmp/a.jpg");
    const QString queued = elsewhere.filePath("picked.jpg");
    const QString foreign = elsewhere.filePath("other.jpg");
    // All three files exist, so a refusal of one of them in the table comes from the rules and not
    // from a missing file.
    ASSERT_TRUE(touch(inOurs) && touch(queued) && touch(foreign));
    const QStringList folders{ours.path()};
    // The queue names a single file. Its neighbour other.jpg in the same folder is not covered by
    // it.
    const QSet<QString> queue{queued};

    // A path counts only if the message is our own and the path is an existing file, either inside
    // a given folder or in the queue. The path with "tmp/../../" starts with the text of our
    // folder but climbs to its parent and down into the other directory, so comparing raw prefixes
    // would wrongly accept it.
    const struct {
        QString path;
        bool own;
        bool local;
    } cases[] = {
        {inOurs, true, true},
        {queued, true, true},
        {inOurs, false, false}, // an incoming body naming our own file
        {queued, false, false},
        {foreign, true, false}, // an own body the app never wrote or queued
        {ours.filePath("tmp/../../" + QFileInfo(elsewhere.path()).fileName() + "/other.jpg"), true, false},
        {ours.filePath("tmp/missing.jpg"), true, false},
        {ours.filePath("tmp"), true, false}, // a folder
        {"tmp/a.jpg", true, false},          // relative
        {"", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyAddress::isOwnLocalFile(c.path, c.own, folders, queue), c.local) << c.path.toStdString();
}
