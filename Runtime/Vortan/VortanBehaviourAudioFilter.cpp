// A script behaviour as an audio effect: the audio module makes its filter when the class has
// "OnAudioFilterRead"; the behaviour keeps it, switches its bypass with its enabled state and
// destroys it with itself.
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Vortan/VortanBehaviour.h"

AudioKit::DSP* VortanBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr)
    {
        if (GetAudioFilterReadMethod() == nullptr || !IsOwnerActive())
            return nullptr;
        m_AudioCustomFilter = audio->CreateCustomFilter(this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
        AudioKit::DSP* dsp = audio->GetCustomFilterDSP(m_AudioCustomFilter);
        audio->SetDSPBypass(dsp, !(GetEnabled() && IsAddedToManager()));
        return dsp;
    }
    return audio->GetCustomFilterDSP(m_AudioCustomFilter);
}

AudioKit::DSP* VortanBehaviour::GetAudioFilterDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetExistingCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

void VortanBehaviour::ApplyAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr || m_AudioCustomFilter == nullptr)
        return;
    audio->SetDSPBypass(audio->GetExistingCustomFilterDSP(m_AudioCustomFilter), bypass);
}

void VortanBehaviour::DestroyAudioFilter()
{
    AudioCustomFilter* filter = m_AudioCustomFilter;
    m_AudioCustomFilter = nullptr;
    if (filter == nullptr)
        return;
    if (IAudio* audio = GetIAudio())
        audio->DestroyCustomFilter(filter);
}
