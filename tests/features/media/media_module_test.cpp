/*
 * Checks that the media libraries stay out of the app library's link dependencies and arrive
 * through a module loaded on demand. The link test reads ldd output for the built libraries, while
 * the loader tests run the module() coroutine through runTask, against the real build folder or a
 * temporary one holding a bad module. A loader stays unloaded until module() is first called, and
 * a failed load reaches the caller as a MediaModuleUnavailable exception.
 */
#include "features/media/media_module.h"
#include "features/media/media_module_loader.h"

#include "core/network/console_capture.h"
#include "support/media_fixtures.h"
#include "support/run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDataDir = QStringLiteral(MARLOWFEN_BIN_DIR "/data");

// The file names of the shared libraries a library needs, directly and through others, as ldd lists them.
QStringList linkedLibraries(const QString& library)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {library});
    // A failed or slow ldd gives an empty list, so callers must check for that: a loop over no
    // names would pass without testing anything.
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString& line : QString::fromUtf8(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The first word of a line is kept and any folder cut off: "libfoo.so.1 =>
        // /usr/lib/libfoo.so.1 (0x7f00)" gives "libfoo.so.1", and "/lib64/ld-linux-x86-64.so.2
        // (0x7f00)" gives "ld-linux-x86-64.so.2".
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty())
            names << QFileInfo(name).fileName();
    }
    return names;
}

} // namespace

TEST(MediaModuleLinkTest, AppLibraryLinksNoVideoAudioOrCodecLibrary)
{
    const QStringList app = linkedLibraries(kDataDir + QStringLiteral("/libapp.so"));
    ASSERT_FALSE(app.isEmpty());
    for (const QString& library : app)
        EXPECT_FALSE(MediaFixtures::isMediaStackLibrary(library)) << library.toStdString();
    // The check sees what it looks for: the module beside the app links them.
    const QStringList media = linkedLibraries(kDataDir + QStringLiteral("/") + MediaModuleLoader::kFileName);
    EXPECT_TRUE(std::any_of(media.begin(), media.end(), [](const QString& l) { return l.startsWith("libmpv."); }))
        << media.join(' ').toStdString();
}

TEST(MediaModuleLoaderTest, TheSharedLoaderLooksBesideTheAppLibrary)
{
    // Canonical paths resolve symbolic links and ".." parts, so two spellings of one folder
    // compare equal.
    EXPECT_EQ(QFileInfo(MediaModuleLoader::appLibraryFolder()).canonicalFilePath(),
              QFileInfo(kDataDir).canonicalFilePath());
    EXPECT_EQ(QFileInfo(MediaModuleLoader::shared().path()).canonicalFilePath(),
              QFileInfo(kDataDir + QStringLiteral("/libmedia.so")).canonicalFilePath());
}

TEST(MediaModuleLoaderTest, LoadsOnFirstUseOnceForCallersThatAskTogether)
{
    MediaModuleLoader loader(MediaModuleLoader::appLibraryFolder());
    EXPECT_FALSE(loader.isLoaded());
    // Both tasks are created before either is waited for, so the second request is made without
    // first waiting for the first to finish.
    QCoro::Task<MediaModule*> first = loader.module();
    QCoro::Task<MediaModule*> second = loader.module();
    MediaModule* a = *runTask(std::move(first), 30000);
    MediaModule* b = *runTask(std::move(second), 30000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(loader.isLoaded());
}

// A folder without a usable module: the feature's call fails with the reason, logged once, and the process runs on.
TEST(MediaModuleLoaderTest, AModuleThatCannotBeLoadedFailsEachCallAndIsLoggedOnce)
{
    struct Case {
        const char* name;
        std::function<void(const QString& modulePath)> layOut;
        // Text that must occur both in the exception and in the logged line.
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, "no file"},
        {"no library",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a library");
         },
         "libmedia.so"},
        // A real library without the module's entry.
        {"no entry",
         [](const QString& path) { ASSERT_TRUE(QFile::link(kDataDir + QStringLiteral("/libapp.so"), path)); },
         "marlowfen_media_module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        MediaModuleLoader loader(folder.path());
        // The bad file goes exactly where this loader looks, and before the first module() call,
        // so that call already meets it.
        c.layOut(loader.path());
        ConsoleCapture console;
        // The second call shows that a failure is still thrown after the first one, while the log
        // count below stays at one.
        for (int call = 0; call < 2; ++call) {
            try {
                runTask(loader.module(), 30000);
                ADD_FAILURE() << "loaded";
            } catch (const MediaModuleUnavailable& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.reason))) << e.what();
            }
        }
        EXPECT_FALSE(loader.isLoaded());
        const QStringList logged = console.startingWith(QStringLiteral("[Media] module unavailable: "));
        // Fatal on a wrong count, because first() below needs a non-empty list.
        ASSERT_EQ(logged.size(), 1) << console.all().join('\n').toStdString();
        EXPECT_TRUE(logged.first().contains(QLatin1String(c.reason))) << logged.first().toStdString();
    }
}

// The media backend's AAC encoder and MP4 muxer are packages of their own (scripts/packages.txt).
TEST(VoiceClipFormatTest, TheRecorderWritesAacInM4aAt128kbit44kHzStereo)
{
    MediaModuleLoader loader(kDataDir);
    const std::optional<MediaModule*> media = runTask(loader.module());
    ASSERT_TRUE(media.has_value());
    // Container, codec, bits per second, samples per second and channels, in that order. The outer
    // dereference opens the optional, the arrow follows the module pointer in it.
    EXPECT_EQ((*media)->voiceClipFormat(), "m4a aac 128000 44100 2");
}
