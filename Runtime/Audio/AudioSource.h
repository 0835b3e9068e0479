#pragma once

#include "Runtime/Audio/AudioBehaviour.h"

class MessageDispatchTable;
class WeakPtrSharedData;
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

    // What a sound channel tells its owner source: it ended (the source drops it from its channels),
    // or its voice changed between real and virtual. The source keeps no channels yet: its playback
    // arrives with the source's own work, and nothing sets a channel's owner before then.
    void OnChannelEnded(WeakPtrSharedData* /*channel*/) {}
    void UpdateEffectsActivity(bool /*force*/) {}
};
