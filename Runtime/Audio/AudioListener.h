#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class MessageDispatchTable;
struct MessageData;

// Where the scene's sound is heard from. While enabled and active it sits at the front of the
// manager's listener list, sends its position, velocity and orientation to the kit's listener 0 per
// frame or per fixed step, and places the script filters of its game object on the "FX_IgnoreVol"
// group, where they process every sound that does not bypass listener effects. Main thread.
class AudioListener : public AudioBehaviour, public AudioManagedComponent
{
    TAVIX_DECLARE_OBJECT(AudioListener, AudioBehaviour)

public:
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioListener";

    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);
    static void OnDidAddComponent(Tavix::Component* receiver, int messageId, MessageData* data);

    void CleanupBeforeDestroy() override;
    void Update() override;
    void FixedUpdate() override;
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }

    void Update3DAttributes();
    void ApplyFilters();
    void ReleaseFilterDSPs();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    bool IsListed() const { return m_Node.IsInList(); }

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    int m_VelocityUpdateMode = 0;
    Matrix4x4f m_WorldToLocal;
    AudioListNode m_Node{this};
};

// 1 (fixed step) when the game object or one of its parents has a Rigidbody, else 2 (per frame).
int DecideVelocityUpdateMode(const GameObject* gameObject);
