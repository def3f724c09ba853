#pragma once

#include "core/network/http_request.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

class QHttpMultiPart;

// A multipart upload form: text fields in order, then file parts in order. Every upload of the app is posted
// through post(), so they all write their forms the same way.
struct UploadForm {
    struct FilePart {
        QString fieldName;
        QString fileName;
        QString contentType;
        QString path;    // the file to send; when empty, `data` is sent
        QByteArray data; // bytes already in memory (a compressed picture)
    };

    QList<QPair<QString, QString>> fields;
    QList<FilePart> files;

    // The multipart body; a file that cannot be opened raises here, before anything is sent.
    QHttpMultiPart* toMultipart() const;

    // Posts the form to url with a client of this call's own; the answer's bytes. Raises what HttpRequest::send
    // raises, and the file error of toMultipart.
    static QCoro::Task<QByteArray> post(QString url, UploadForm form, HttpRequest::Limits limits);
};
