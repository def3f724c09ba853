/*
 * Turns text fields and file parts into one multipart/form-data body and posts it. toMultipart()
 * writes each part's headers with the two quoting helpers; post() hands the body to
 * HttpRequest::send and collects the answer in a memory buffer, whose bytes it gives back.
 */
#include "core/network/upload_form.h"

#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

// Quotes a multipart parameter value; quotes and line breaks would end the header early.
QByteArray quoted(const QString& value)
{
    QByteArray v = value.toUtf8();
    // Backslashes are doubled first; done later, that step would double the ones put before
    // quotes. The name a"b becomes a\"b.
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + v + '"';
}

// A file name as browsers send it: quotes and line breaks percent-encoded, so no name ends the header early and
// the server still gets every other character as it was.
QByteArray quotedFileName(const QString& name)
{
    QByteArray v = name.toUtf8();
    v.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + v + '"';
}

} // namespace

QHttpMultiPart* UploadForm::toMultipart() const
{
    // The smart pointer deletes the form, with the files it already owns, when opening a later
    // file raises; on success release() hands ownership to the caller.
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=") + quoted(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const FilePart& file : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=") +
                                                                      quoted(file.fieldName) +
                                                                      "; filename=" + quotedFileName(file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType.toUtf8());
        if (file.path.isEmpty()) {
            part.setBody(file.data);
        } else {
            // A part only refers to its device, so the file is made a child of the form and lives
            // until the form is deleted.
            auto* device = new QFile(file.path, multipart.get());
            if (!device->open(QIODevice::ReadOnly))
                throw std::runtime_error(
                    QStringLiteral("cannot read %1: %2").arg(file.path, device->errorString()).toStdString());
            part.setBodyDevice(device);
        }
        multipart->append(part);
    }
    return multipart.release();
}

QCoro::Task<QByteArray> UploadForm::post(QString url, UploadForm form, HttpRequest::Limits limits)
{
    // The buffer lives in the coroutine's frame, so the sink pointer stays valid while send is
    // awaited.
    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    HttpRequest::Call call;
    call.request = QNetworkRequest(QUrl(url));
    call.verb = HttpRequest::Call::Verb::Post;
    call.multipart = form.toMultipart();
    call.limits = limits;
    call.sink = &answer;
    co_await HttpRequest::send(nullptr, std::move(call));
    co_return answer.data();
}
