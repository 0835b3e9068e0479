#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class SharedLightData;
class MessageDispatchTable;
struct MessageData;

// A light in the scene. Its parameters live in a SharedLightData record that culling, shadow and render
// jobs hold references on; every write goes to a record of the light's own (copy on write), so a job
// keeps the values it took. While enabled in an active game object the light is in the light manager,
// holds a halo entry when it draws one and a flare slot when its flare resolves. Main thread only.
class Light : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Light, Behaviour)
    TAVIX_DECLARE_TRANSFER(Light)

public:
    static constexpr int kClassVersion = 7;
    static constexpr float kMaximumIntensity = 8.0f;

    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(unsigned modeFlags) override;

    // The record jobs may hold; read only through this reference (writes go through the setters).
    SharedLightData& GetSharedLightData() const { return *m_SharedData; }
    // Gives the light a record of its own when a job holds a reference on the current one.
    void UnshareData();
    // After any parameter change: derived values, halo and flare.
    void OnChanged();

    int32_t GetLightType() const;
    void SetLightType(int32_t type);
    ColorRGBAf GetColor() const;
    // Channels not finite store 1; the others are kept within +-1e6.
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const;
    // Clamped to [0, 8]; a value that is not a number stores the reset intensity.
    void SetIntensity(float intensity);
    float GetRange() const;
    // At least 0; a value that is not finite stores the reset range.
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCullingMask(uint32_t mask);
    void SetRenderMode(int32_t mode);
    void SetDrawHalo(bool drawHalo);
    void SetFlare(PPtr<Object> flare);
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }

    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    bool IsInLightManager() const { return m_ManagerNode.IsLinked(); }

    void UpdateHalo();
    void UpdateFlare();

    static void RegisterMessageHandlers(MessageDispatchTable& table);

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;
    void CleanupBeforeDestroy() override;

private:
    static void InitializeClass();
    static void CleanupClass();
    static void OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData*);
    // Copies the transform's pose into the record (the record must be the light's own).
    void CopyTransform();
    void ReleaseSharedData();

    LightManager::Node m_ManagerNode;
    SharedLightData* m_SharedData;
    PPtr<Object> m_Flare;
    float m_BounceIntensity = 0.0f;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// The light's packed halo colour and radius for halo strength s (colour x intensity x gamma(s); radius
// s x range, s x the larger area side for an area light).
ColorRGBA32 CalculateHaloColor(const SharedLightData& light, float haloStrength);
float CalculateHaloRadius(const SharedLightData& light, float haloStrength);
// Intensity of stored data older than version 6 (doubled, then to gamma space in a linear project).
float UpgradeStoredLightIntensity(float intensity, bool linearColorSpace);
