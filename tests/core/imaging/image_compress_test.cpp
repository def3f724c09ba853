/*
 * Checks how pictures are made smaller before an upload, once as bytes in memory and once as a
 * file on disk, and how uploaded files are named. Sources are drawn and encoded here, so sizes,
 * colours and JPEG quality are known beforehand. The two routes differ on growth: the byte version
 * returns its new JPEG even when it is larger, while the path version then hands back the original
 * path. Log and temporary folders are process-wide settings, so the fixtures redirect them before
 * each test and reset them afterwards.
 */
#include "core/debug_log/log_file.h"
#include "core/utils/app_folders.h"
#include "core/imaging/image_compress.h"
#include "core/utils/upload_naming.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Also supplies expected results: the output is compared byte for byte with what this gives for
// the same pixels and quality.
QByteArray jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Two colours side by side, so a turn of the picture shows.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// The JPEG with an EXIF block saying "turn 90° clockwise to show" (orientation 6).
QByteArray withExifOrientation6(const QByteArray& jpegBytes)
{
    const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,
                                  0,    'I',  'I',  0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, // TIFF header, IFD at 8
                                  0x01, 0x00,                                           // one entry
                                  0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The first two bytes are the JPEG's start marker; the EXIF block has to follow them directly,
    // ahead of the rest of the picture.
    QByteArray out = jpegBytes.left(2);
    out.append(reinterpret_cast<const char*>(app1), sizeof app1);
    out.append(jpegBytes.mid(2));
    return out;
}

QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes, "JPEG"); }

// Log lines go to a folder of the test's own.
class ImageCompressTest : public ::testing::Test {
protected:
    void SetUp() override { setLogDir(m_logs.path()); }
    void TearDown() override { setLogDir({}); }

    QTemporaryDir m_logs;
};

} // namespace

TEST_F(ImageCompressTest, TheLongerSideShrinksToMaxSideAndTheOtherFollows)
{
    struct Case {
        QSize in;
        int maxSide;
        QSize out;
    };
    // The longer side is cut to maxSide and the other scaled by the same factor: 4000 × 3000 gives
    // 3000 × 1600 / 4000 = 1200, and 1001 × 333 gives 333 × 800 / 1001 = 266.1, so 266. A picture
    // whose longer side is within the limit keeps its size and isn't enlarged.
    const std::vector<Case> cases = {
        {{4000, 3000}, 1600, {1600, 1200}}, {{3000, 4000}, 1600, {1200, 1600}}, {{2000, 2000}, 1600, {1600, 1600}},
        {{1000, 800}, 1600, {1000, 800}},   {{1001, 333}, 800, {800, 266}},     {{300, 1000}, 1024, {300, 1000}},
    };
    for (const Case& c : cases) {
        const QByteArray out =
            runTask(compressDesktopImageBytes(jpeg(picture(c.in.width(), c.in.height()), 90), "Story", c.maxSide))
                .value();
        EXPECT_EQ(decoded(out).size(), c.out) << c.in.width() << "x" << c.in.height();
    }
}

TEST_F(ImageCompressTest, TheOutputIsAJpegOfQuality62EvenWhenLarger)
{
    const QImage image = picture(1000, 800);
    // Quality 5 makes the source so small that encoding it again at 62 must grow it.
    const QByteArray tiny = jpeg(image, 5);
    const QByteArray out = runTask(compressDesktopImageBytes(tiny, "Story")).value();
    EXPECT_GT(out.size(), tiny.size());
    // Equal bytes show two things at once: the quality is 62, and 1000 × 800 was not scaled under
    // the default limit.
    EXPECT_EQ(out, jpeg(decoded(tiny), 62));
}

TEST_F(ImageCompressTest, AnExifTurnedPictureComesOutUpright)
{
    // Stored 400 × 200 with the red half on the left; shown turned clockwise: 200 × 400, red on top.
    const QByteArray turned = withExifOrientation6(jpeg(picture(400, 200), 95));
    // Upright the picture is 200 × 400, so a limit of 100 divides both sides by 4. Without the
    // turn the result would be 100 × 50.
    const QImage out = decoded(runTask(compressDesktopImageBytes(turned, "Story", 100)).value());
    ASSERT_EQ(out.size(), QSize(50, 100));
    // The colours are checked against 200, not 255, because JPEG doesn't keep them exactly. Rows
    // 10 and 90 lie well away from the border between the halves at row 50.
    EXPECT_GT(qRed(out.pixel(25, 10)), 200);
    EXPECT_GT(qBlue(out.pixel(25, 90)), 200);
}

TEST_F(ImageCompressTest, BytesThatAreNoPictureAndEmptyInputComeBackUnchangedAndTheLogSaysSo)
{
    const QByteArray text("just some text, no picture");
    EXPECT_EQ(runTask(compressDesktopImageBytes(text, "Story")).value(), text);
    EXPECT_EQ(runTask(compressDesktopImageBytes({}, "Story")).value(), QByteArray());

    flushLog();
    QFile log(m_logs.filePath("app.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // Two calls but one line: the text is logged with its 26 bytes before and after, the empty
    // input not at all.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(" [Story] 桌面端图片压缩 26 → 26 字节")) << lines.first().toStdString();
}

class PrepareImagePathTest : public ::testing::Test {
protected:
    // Originals and logs live in one folder and prepared copies in another, so a test can tell
    // whether a copy was made by looking at m_temp alone.
    void SetUp() override
    {
        AppFolders::setTemporary(m_temp.path());
        setLogDir(m_files.filePath("log"));
    }
    void TearDown() override
    {
        AppFolders::setTemporary({});
        setLogDir({});
    }

    // Returns the full path; the file is closed on return, so the code under test finds all of its
    // bytes on disk.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir m_temp;
    QTemporaryDir m_files;
    FakeClock clock{1'700'000'123'456};
};

TEST_F(PrepareImagePathTest, ASmallerCopyGoesToUploadTmpUnderANewName)
{
    const QString original = write("big.jpg", jpeg(picture(2400, 1800), 95));
    const QString prepared = runTask(prepareDesktopImagePath(original, "avatar", 800)).value();

    // The name is built from the given prefix, the fake clock's milliseconds and a number that
    // stays below 2^20 = 1048576.
    const QRegularExpression name("^avatar-1700000123456-(\\d+)\\.jpg$");
    const auto match = name.match(QFileInfo(prepared).fileName());
    ASSERT_TRUE(match.hasMatch()) << prepared.toStdString();
    EXPECT_LT(match.captured(1).toInt(), 1 << 20);
    EXPECT_EQ(QFileInfo(prepared).absolutePath(), QDir(m_temp.path()).filePath("upload_tmp"));
    EXPECT_EQ(QImage(prepared).size(), QSize(800, 600));
    EXPECT_LT(QFileInfo(prepared).size(), QFileInfo(original).size());
    EXPECT_TRUE(QFile::exists(original));
}

TEST_F(PrepareImagePathTest, TheOriginalIsKeptWhenTheCopyWouldNotBeSmallerOrTheFileIsMissing)
{
    // At quality 5 this file is smaller than its copy would be, so the caller gets the original
    // path back.
    const QString tiny = write("tiny.jpg", jpeg(picture(1000, 800), 5));
    EXPECT_EQ(runTask(prepareDesktopImagePath(tiny, "chat")).value(), tiny);
    const QString notAPicture = write("notes.txt", "hello");
    EXPECT_EQ(runTask(prepareDesktopImagePath(notAPicture, "chat")).value(), notAPicture);
    const QString missing = m_files.filePath("gone.jpg");
    EXPECT_EQ(runTask(prepareDesktopImagePath(missing, "chat")).value(), missing);
    // The folder itself must be absent: none of the three calls may leave a rejected copy or even
    // an empty upload_tmp behind.
    EXPECT_FALSE(QDir(m_temp.filePath("upload_tmp")).exists());
}

TEST(UploadNamingTest, NameIsUserDateAndEightRandomDigits)
{
    // Built from local time at ten in the morning, so the date in the name is 20260307 in any time
    // zone.
    FakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 0)).toMSecsSinceEpoch());
    // An empty user name is replaced by 88888888. The first random digit is not 0, which keeps the
    // number at eight digits.
    const QRegularExpression anonymous("^88888888-20260307-[1-9]\\d{7}\\.jpg$");
    EXPECT_TRUE(anonymous.match(androidUploadImageName({})).hasMatch()) << androidUploadImageName({}).toStdString();
    EXPECT_TRUE(androidUploadImageName("alice").startsWith("alice-20260307-"));
    // The clock stands still, so only the random digits can make these two names differ.
    EXPECT_NE(androidUploadImageName("alice"), androidUploadImageName("alice"));
}
