#include "qt_voice_recorder.h"

#include "features/media/player_wait.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QUrl>

#include <exception>
#include <stdexcept>

namespace {

constexpr qint64 kReached = 1;

// Qt's GStreamer backend offers only encoders that have a rank, and Debian's AAC encoder (libav's avenc_aac) has
// none, so M4A/AAC would read as not encodable. The lowest rank makes it usable and still lets any ranked AAC
// encoder win; a rank the user gave it stays. GStreamer reads this when it starts, which Qt Multimedia does on its
// first use, and only this module uses Qt Multimedia.
void rankAacEncoder()
{
    static const bool ranked = [] {
        const char* name = "GST_PLUGIN_FEATURE_RANK";
        QByteArray ranks = qgetenv(name);
        if (!ranks.contains("avenc_aac")) {
            if (!ranks.isEmpty())
                ranks += ',';
            qputenv(name, ranks + "avenc_aac:MARGINAL");
        }
        return true;
    }();
    Q_UNUSED(ranked);
}

// Waits until the recorder reaches the state or reports an error.
QCoro::Task<> waitForState(QMediaRecorder& recorder, QMediaRecorder::RecorderState state, qint64 ms)
{
    if (recorder.recorderState() == state)
        co_return;
    PlayerWait wait;
    QObject::connect(&recorder, &QMediaRecorder::recorderStateChanged, &wait,
                     [&wait, state](QMediaRecorder::RecorderState now) {
                         if (now == state)
                             wait.finish({kReached, {}});
                     });
    QObject::connect(&recorder, &QMediaRecorder::errorOccurred, &wait,
                     [&wait](QMediaRecorder::Error, const QString& text) {
                         wait.finish({0, text});
                     });
    const PlayerWait::Outcome late{0, QStringLiteral("the recorder did not answer in time")};
    const PlayerWait::Outcome outcome = co_await wait.wait(ms, late);
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());
}

// Waits until the first audio reached the clip (the backend reports the recording state well before the input
// delivers anything, up to seconds later on a busy machine) or the recorder reports an error.
QCoro::Task<> waitForAudio(QMediaRecorder& recorder, qint64 ms)
{
    if (recorder.duration() > 0)
        co_return;
    PlayerWait wait;
    QObject::connect(&recorder, &QMediaRecorder::durationChanged, &wait, [&wait](qint64 duration) {
        if (duration > 0)
            wait.finish({kReached, {}});
    });
    QObject::connect(&recorder, &QMediaRecorder::errorOccurred, &wait,
                     [&wait](QMediaRecorder::Error, const QString& text) {
                         wait.finish({0, text});
                     });
    const PlayerWait::Outcome late{0, QStringLiteral("no sound came from the microphone in time")};
    const PlayerWait::Outcome outcome = co_await wait.wait(ms, late);
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());
}

} // namespace

QtVoiceRecorder::Backend::Backend() { rankAacEncoder(); }

QtVoiceRecorder::QtVoiceRecorder()
{
    m_session.setAudioInput(&m_input);
    m_session.setRecorder(&m_recorder);
    applyClipSettings(m_recorder);
}

void QtVoiceRecorder::applyClipSettings(QMediaRecorder& recorder)
{
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder.setMediaFormat(format);
    recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder.setAudioBitRate(kBitRate);
    recorder.setAudioSampleRate(kSampleRate);
    recorder.setAudioChannelCount(kChannels);
}

QString QtVoiceRecorder::clipFormat()
{
    rankAacEncoder();
    QMediaRecorder recorder;
    applyClipSettings(recorder);
    const QMediaFormat format = recorder.mediaFormat();
    if (!format.isSupported(QMediaFormat::Encode))
        return {};
    const bool m4a = format.fileFormat() == QMediaFormat::Mpeg4Audio;
    const bool aac = format.audioCodec() == QMediaFormat::AudioCodec::AAC;
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(m4a ? QStringLiteral("m4a") : QStringLiteral("other"),
             aac ? QStringLiteral("aac") : QStringLiteral("other"))
        .arg(recorder.audioBitRate())
        .arg(recorder.audioSampleRate())
        .arg(recorder.audioChannelCount());
}

QCoro::Task<bool> QtVoiceRecorder::hasPermission()
{
    // Desktop Linux asks nobody; without any input device there is nothing to record from.
    co_return !QMediaDevices::audioInputs().isEmpty();
}

QCoro::Task<> QtVoiceRecorder::start(QString path)
{
    m_input.setDevice(QMediaDevices::defaultAudioInput());
    m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder.record();
    std::exception_ptr failed;
    try {
        co_await waitForState(m_recorder, QMediaRecorder::RecordingState, kStartWaitMs);
        // The clip's length is taken from the moment this returns: only once sound comes in.
        co_await waitForAudio(m_recorder, kStartWaitMs);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // A start that failed leaves nothing recording.
        m_recorder.stop();
        std::rethrow_exception(failed);
    }
}

QCoro::Task<> QtVoiceRecorder::stop()
{
    m_recorder.stop();
    co_await waitForState(m_recorder, QMediaRecorder::StoppedState, kStopWaitMs);
}
