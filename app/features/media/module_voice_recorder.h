#pragma once

#include "features/media/media_module_loader.h"
#include "features/media/voice_recorder.h"

#include <memory>

// The app's recorder: the media module's, created when it is first asked for anything (which loads the module).
class ModuleVoiceRecorder final : public VoiceRecorder {
public:
    explicit ModuleVoiceRecorder(MediaModuleLoader& loader = MediaModuleLoader::shared());
    ~ModuleVoiceRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path) override;
    QCoro::Task<> stop() override;

private:
    QCoro::Task<VoiceRecorder*> recorder();

    MediaModuleLoader& m_loader;
    std::unique_ptr<VoiceRecorder> m_recorder;
};
