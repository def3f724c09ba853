/*
 * Forwards recording calls to the media module's recorder, which is created by the first
 * permission check or start and reused afterwards.
 */
#include "features/media/module_voice_recorder.h"

#include "features/media/media_module.h"

ModuleVoiceRecorder::ModuleVoiceRecorder(MediaModuleLoader& loader)
    : m_loader(loader)
{
}

ModuleVoiceRecorder::~ModuleVoiceRecorder() = default;

QCoro::Task<VoiceRecorder*> ModuleVoiceRecorder::recorder()
{
    if (!m_recorder) {
        MediaModule* media = co_await m_loader.module();
        // Checked again because another call may have created the recorder during the await;
        // replacing it would destroy the object that call is using.
        if (!m_recorder)
            m_recorder = media->createRecorder();
    }
    co_return m_recorder.get();
}

QCoro::Task<bool> ModuleVoiceRecorder::hasPermission()
{
    VoiceRecorder* r = co_await recorder();
    co_return co_await r->hasPermission();
}

QCoro::Task<> ModuleVoiceRecorder::start(QString path)
{
    VoiceRecorder* r = co_await recorder();
    co_await r->start(std::move(path));
}

QCoro::Task<> ModuleVoiceRecorder::stop()
{
    if (!m_recorder)
        co_return;
    co_await m_recorder->stop();
}
