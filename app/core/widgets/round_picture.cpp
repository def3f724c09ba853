/*
 * Decodes a cached image file on a worker thread and paints it inside an ellipse that fills the
 * item. load finds the file and starts decode, which hands the finished image to setPicture and so
 * to the next paint. m_serial ties them together: a new url or a newer decode raises it, and a
 * result with an older number is dropped.
 */
#include "core/widgets/round_picture.h"

#include "core/network/disk_image_cache.h"
#include "core/utils/async.h"

#include <QImageReader>
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QImage readScaled(const QString& path, int width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // Large files are reduced while being read: 400x200 with width 100 becomes 100x50. Smaller
    // pictures are not enlarged, and a width of 0 means full size.
    if (width > 0 && natural.width() > width)
        reader.setScaledSize(natural.scaled(width, natural.height(), Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

RoundPicture::RoundPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundPicture::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Makes a decode still running for the old url stale, so it cannot fill in the picture cleared
    // below.
    ++m_serial;
    setPicture(QImage());
    emit urlChanged();
}

void RoundPicture::setDecodeWidth(int width)
{
    if (width == m_decodeWidth)
        return;
    m_decodeWidth = width;
    emit decodeWidthChanged();
}

void RoundPicture::setBackgroundColor(const QColor& colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
    emit backgroundColorChanged();
}

void RoundPicture::load()
{
    const QString path = m_url.isEmpty() ? QString() : cachedFileOf(m_url);
    if (path.isEmpty())
        return;
    spawn(decode(path, m_decodeWidth, ++m_serial), QStringLiteral("[Avatar] decode"));
}

QCoro::Task<> RoundPicture::decode(QString path, int width, quint64 serial)
{
    // The item may be deleted while the worker runs, so ensureAlive has to come before the first
    // use of a member after the wait.
    const QPointer<QObject> alive(this);
    QImage picture = co_await QtConcurrent::run(readScaled, path, width);
    ensureAlive(alive);
    // A newer load or another url took over meanwhile.
    if (serial == m_serial && !picture.isNull())
        setPicture(std::move(picture));
}

void RoundPicture::setPicture(QImage picture)
{
    const bool had = hasPicture();
    m_picture = std::move(picture);
    update();
    if (had != hasPicture())
        emit hasPictureChanged();
}

QRectF RoundPicture::coverSource(QSizeF pictureSize, QSizeF boxSize)
{
    if (pictureSize.isEmpty() || boxSize.isEmpty())
        return {};
    // The largest rectangle of the box's shape that fits in the picture: for 400x300 and a square
    // box it is 300x300, starting at x 50.
    const QSizeF shown = boxSize.scaled(pictureSize, Qt::KeepAspectRatio);
    return QRectF(QPointF((pictureSize.width() - shown.width()) / 2, (pictureSize.height() - shown.height()) / 2),
                  shown);
}

void RoundPicture::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    QPainterPath circle;
    circle.addEllipse(box);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->fillPath(circle, m_background);
    if (m_picture.isNull())
        return;
    // Filled through a brush rather than clipped, so the rim is smoothed like the background's.
    const QRectF source = coverSource(m_picture.size(), box.size());
    // The translation acts first although it is written last. With that source and a 100x100 box,
    // picture x 50 maps to 0 and x 350 to 100.
    QTransform toBox;
    toBox.scale(box.width() / source.width(), box.height() / source.height());
    toBox.translate(-source.x(), -source.y());
    QBrush brush(m_picture);
    brush.setTransform(toBox);
    painter->fillPath(circle, brush);
}
