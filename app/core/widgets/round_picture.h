#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

#include <qcoro/qcorotask.h>

// A picture of the disk image cache painted as a circle on a background colour, cropped to cover it. The
// avatar asks it to load once its picture is in the cache; decoding runs on a worker.
class RoundPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeWidthChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

public:
    explicit RoundPicture(QQuickItem* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    int decodeWidth() const { return m_decodeWidth; }
    void setDecodeWidth(int width);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& colour);
    bool hasPicture() const { return !m_picture.isNull(); }

    // Decodes the cache file of url; the old picture stays until the new one is there. No file: no picture.
    Q_INVOKABLE void load();

    void paint(QPainter* painter) override;

    // The part of a picture of pictureSize that covers a box of boxSize, centred.
    static QRectF coverSource(QSizeF pictureSize, QSizeF boxSize);

signals:
    void urlChanged();
    void decodeWidthChanged();
    void backgroundColorChanged();
    void hasPictureChanged();

private:
    QCoro::Task<> decode(QString path, int width, quint64 serial);
    void setPicture(QImage picture);

    QString m_url;
    int m_decodeWidth = 0;
    QColor m_background = Qt::transparent;
    QImage m_picture;
    quint64 m_serial = 0;
};
