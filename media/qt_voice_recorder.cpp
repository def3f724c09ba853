#include "qt_voice_recorder.h"

#include "features/media/player_wait.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QUrl>

#include <stdexcept>

namespace {

constexpr qint64 kReached = 1;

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

} // namespace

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
    co_await waitForState(m_recorder, QMediaRecorder::RecordingState, kStartWaitMs);
}

QCoro::Task<> QtVoiceRecorder::stop()
{
    m_recorder.stop();
    co_await waitForState(m_recorder, QMediaRecorder::StoppedState, kStopWaitMs);
}
