#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"

TAVIX_IMPLEMENT_OBJECT(AudioSource, 82, .initialize = &AudioSource::InitializeClass)

void AudioSource::InitializeClass()
{
    if (EngineMessages::OnDidAddComponent.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void AudioSource::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<AudioSource>(), EngineMessages::OnDidAddComponent, &AudioSource::OnDidAddComponent,
                             TypeOf<Tavix::Component>());
}

// A component added next to a source may be one of its filters; the routing that reacts to it comes
// with the source's groups and effects.
void AudioSource::OnDidAddComponent(Tavix::Component* /*receiver*/, int /*messageId*/, MessageData* /*data*/)
{
}
