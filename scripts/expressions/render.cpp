// Renders the emoji pictures and the chat input icons from the tables beside it. Run by scripts/render-expressions;
// its output is committed, so the build never needs the emoji font.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

QList<QStringList> readTable(const QString& path)
{
    QList<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

void drawEmoji(QPainter& p, const QString& emoji, const QRectF& box)
{
    QFont font(QStringLiteral("Noto Color Emoji"));
    // The glyph takes 80% of the box height, cut to whole pixels: a 72 px box gives 57.
    font.setPixelSize(int(box.height() * 0.8));
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, emoji);
}

QImage canvas(int size, const QColor& fill)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so even a transparent canvas must be filled.
    image.fill(fill);
    return image;
}

// The path's suffix picks the format, since no format is passed to QImage::save. A JPEG cannot
// hold alpha, so it is converted to RGB32 first and saved at quality 92; -1 leaves other formats
// at Qt's default.
void save(const QImage& image, const QString& path)
{
    const bool jpeg = path.endsWith(QLatin1String(".jpg"));
    const QImage out = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!out.save(path, nullptr, jpeg ? 92 : -1))
        qFatal("cannot write %s", qPrintable(path));
}

// The input bar's icons: dark grey line drawings on a 78 px canvas (26 px at three times).
void drawIcon(const QString& name, const QString& path)
{
    QImage image = canvas(78, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x42, 0x42, 0x42);
    p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A name that matches no branch still saves a picture, fully transparent.
    if (name == QLatin1String("smile")) {
        p.drawEllipse(QRectF(6, 6, 66, 66));
        p.setBrush(ink);
        p.drawEllipse(QRectF(25, 27, 6, 8));
        p.drawEllipse(QRectF(47, 27, 6, 8));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // from 200 to 340 degrees is the lower curve, the mouth.
        p.drawArc(QRectF(22, 26, 34, 30), 200 * 16, 140 * 16);
    } else if (name == QLatin1String("more")) {
        p.drawEllipse(QRectF(6, 6, 66, 66));
        p.drawLine(QPointF(39, 22), QPointF(39, 56));
        p.drawLine(QPointF(22, 39), QPointF(56, 39));
    } else if (name == QLatin1String("key")) {
        p.drawRoundedRect(QRectF(5, 18, 68, 44), 6, 6);
        p.setBrush(ink);
        // Without the pen the keys keep their exact 6 px; a 5 px outline would nearly close the 5
        // px gaps between them.
        p.setPen(Qt::NoPen);
        // Two rows of five keys, 11 px apart across: the last column starts at 13 + 4 * 11 = 57
        // and ends at 63.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 5; ++col)
                p.drawRect(QRectF(13 + col * 11, 26 + row * 10, 6, 6));
        p.drawRect(QRectF(22, 47, 34, 6));
    } else if (name == QLatin1String("send")) {
        QPainterPath plane;
        plane.moveTo(8, 36);
        plane.lineTo(70, 10);
        plane.lineTo(50, 68);
        plane.lineTo(38, 44);
        plane.closeSubpath();
        p.drawPath(plane);
        // The fold, from the notch in the plane's tail to its nose.
        p.drawLine(QPointF(38, 44), QPointF(70, 10));
    } else if (name == QLatin1String("voice")) {
        p.drawRoundedRect(QRectF(28, 6, 22, 40), 11, 11);
        // The lower half of an ellipse whose bottom is at y = 20 + 40 = 60, where the stem below
        // begins.
        p.drawArc(QRectF(16, 20, 46, 40), 180 * 16, 180 * 16);
        p.drawLine(QPointF(39, 60), QPointF(39, 72));
        p.drawLine(QPointF(28, 72), QPointF(50, 72));
    } else if (name == QLatin1String("del")) {
        QPainterPath key;
        key.moveTo(26, 14);
        key.lineTo(70, 14);
        key.lineTo(70, 64);
        key.lineTo(26, 64);
        // The left tip sits at half height, midway between 14 and 64.
        key.lineTo(6, 39);
        key.closeSubpath();
        p.drawPath(key);
        p.drawLine(QPointF(36, 28), QPointF(58, 50));
        p.drawLine(QPointF(58, 28), QPointF(36, 50));
    }
    // The painter must let go of the image before it is saved.
    p.end();
    save(image, path);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and text drawing need a QGuiApplication, even when painting only into images.
    QGuiApplication app(argc, argv);
    if (argc != 3)
        qFatal("usage: render <tables folder> <app assets folder>");
    const QDir tables(QString::fromLocal8Bit(argv[1]));
    const QDir assets(QString::fromLocal8Bit(argv[2]));
    // Saving a picture does not create folders, so both must exist before the first save; mkpath
    // accepts one that is already there.
    assets.mkpath(QStringLiteral("expressions"));
    assets.mkpath(QStringLiteral("ui"));

    // The first cell becomes the file name and the second is the text drawn.
    for (const QStringList& row : readTable(tables.filePath(QStringLiteral("table.tsv")))) {
        QImage image = canvas(72, Qt::transparent);
        QPainter p(&image);
        drawEmoji(p, row.at(1), QRectF(0, 0, 72, 72));
        p.end();
        save(image, assets.filePath(QStringLiteral("expressions/") + row.at(0) + QStringLiteral(".png")));
    }
    drawIcon(QStringLiteral("del"), assets.filePath(QStringLiteral("expressions/del_icon.png")));

    for (const QStringList& row : readTable(tables.filePath(QStringLiteral("icons.tsv")))) {
        const bool share = row.at(0).startsWith(QLatin1String("share_"));
        // Names starting with "share_" get a 240 px square, the rest 144 px.
        const int size = share ? 240 : 144;
        // A JPEG has no transparent corners: its ground fills the square.
        const bool jpeg = row.at(0).endsWith(QLatin1String(".jpg"));
        // With "none" in the third cell the rounded square below is painted in transparent, which
        // leaves the canvas as it was.
        const bool ground = row.at(2) != QLatin1String("none");
        QImage image = canvas(size, jpeg ? QColor(row.at(2)) : QColor(Qt::transparent));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ground ? QColor(row.at(2)) : QColor(Qt::transparent));
        // The corner radius grows with the picture: 28.8 px at 144, 48 px at 240.
        p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
        // Text is drawn with the pen, so the one switched off for the ground must come back first.
        p.setPen(Qt::black);
        // A margin of 15% on each side: at 144 px the box starts at 21.6 and is 100.8 wide, which
        // gives an 80 px font.
        drawEmoji(p, row.at(1), QRectF(size * 0.15, size * 0.15, size * 0.7, size * 0.7));
        p.end();
        // The first cell carries its own suffix here, which decides between JPEG and another
        // format in save.
        save(image, assets.filePath(QStringLiteral("ui/") + row.at(0)));
    }
    for (const char* name : {"smile", "more", "key", "send", "voice"})
        drawIcon(QLatin1String(name), assets.filePath(QStringLiteral("ui/ic_input_%1.png").arg(QLatin1String(name))));
    return 0;
}
