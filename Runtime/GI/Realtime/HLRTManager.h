#pragma once

#include "Platform/GIKit/GIKitUpdateManager.h"

struct GIAtlasTextures;

// A kit system that knows the atlas its outputs are written into (set by the runtime manager).
class AtlasedSystem : public GIKit::CpuSystem
{
public:
    AtlasedSystem(const GIKit::InputWorkspace* workspace, const GIKit::VisibilityData* visibility)
        : GIKit::CpuSystem(workspace, visibility, 0)
    {
    }
    // Gives back the atlas set's count of both outputs; runs on the kit's thread.
    ~AtlasedSystem() override;
    void Release() override;

    GIAtlasTextures* m_AtlasTextures = nullptr;
    // The solution space the runtime manager gave the system, read and written on the main thread
    // only: the kit's own field is the update thread's, set there by the allocation's command.
    GIKit::SolutionSpace* m_MainThreadSolution = nullptr;
};

// The engine's update manager: the kit's, with a system factory that makes AtlasedSystems. Made
// and freed through the kit's allocator.
class HLRTManager : public GIKit::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const GIKit::UpdateManagerProperties& properties) : GIKit::MultithreadCpuUpdateManager(properties) {}
    void Release() override;
    ~HLRTManager() override = default;
    GIKit::BaseSystem* CreateCpuSystem(const GIKit::InputWorkspace* workspace, const GIKit::VisibilityData* visibility) override;
};
