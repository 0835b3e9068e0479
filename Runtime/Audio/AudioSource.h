#pragma once

#include "Runtime/Audio/AudioBehaviour.h"

class MessageDispatchTable;
struct MessageData;

// Plays sounds in the scene. Registered with its ClassID, base and its "OnDidAddComponent" handler: its
// fields and the rest of its behaviour arrive with its subsystem.
class AudioSource : public AudioBehaviour
{
    TAVIX_DECLARE_OBJECT(AudioSource, AudioBehaviour)

public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

    static void InitializeClass();
    // For tables built without the engine start's message ids.
    static void RegisterMessageHandlers(MessageDispatchTable& table);
    static void OnDidAddComponent(Tavix::Component* receiver, int messageId, MessageData* data);
};
