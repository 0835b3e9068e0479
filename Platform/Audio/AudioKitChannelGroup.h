#pragma once

#include <atomic>
#include <cmath>
#include <vector>

#include "Platform/Audio/AudioKitMemory.h"
#include "Platform/Audio/AudioKitTypes.h"

// A channel group: a node of the group tree. Its own unit sums what is routed into it (child groups
// and, later, channels) and applies the group's volume (0 while muted); units added with addDSP sit
// above it, the top one being the head that feeds the parent group's unit.
namespace AudioKit
{
class Channel;

class ChannelGroup
{
public:
    // Moves child (with its subtree) under this group, leaving its old parent. kErrDSPConnection
    // when child is this group or one of its ancestors.
    int addGroup(ChannelGroup* child);
    int getNumGroups(int* count) const;
    int getGroup(int index, ChannelGroup** group) const;
    int getParentGroup(ChannelGroup** parent) const;
    // The channels routed into this group (not those of its subgroups), in play order.
    int getNumChannels(int* count) const;
    int getChannel(int index, Channel** channel) const;

    int setVolume(float volume); // >= 0; NaN and infinities: kErrInvalidFloat
    int getVolume(float* volume) const;
    int setPitch(float pitch); // > 0
    int getPitch(float* pitch) const;
    int setMute(bool mute);
    int getMute(bool* mute) const;
    // What reaches the output of this group's sound: the product of the volumes up to the master
    // group, 0 when any of them is muted.
    int getAudibility(float* audibility) const;
    // Scales what getAudibility answers for this group and those below (the virtual voice choice
    // only; the mix is not changed). >= 0.
    // Inline: a source sets its group's factor with every frame's volume.
    int setAudibilityFactor(float factor)
    {
        if (!std::isfinite(factor))
            return kErrInvalidFloat;
        if (factor < 0.0f)
            return kErrInvalidParam;
        m_AudibilityFactor.store(factor, std::memory_order_relaxed);
        return kOK;
    }

    int getDSPHead(DSP** head) const;
    // Puts dsp above the current head (it becomes the head) and activates it.
    int addDSP(DSP* dsp, DSPConnection** connection);
    int getName(char* name, int nameLength) const;
    int getSystemObject(System** system) const;
    // Child groups move to the master group; units added with addDSP are disconnected, not released.
    // The master group is released only with its system (kErrInvalidParam).
    int release();

private:
    friend class System;
    friend class DSP;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    template <class T>
    friend void KitDelete(T* object);

    ChannelGroup(System* system, const char* name);
    ~ChannelGroup();
    float UnitGain() const { return m_Mute.load(std::memory_order_relaxed) ? 0.0f : m_Volume.load(std::memory_order_relaxed); }

    static constexpr int kNameLength = 64;
    System* m_System;
    char m_Name[kNameLength];
    DSP* m_Unit = nullptr;
    DSP* m_Head = nullptr;
    ChannelGroup* m_Parent = nullptr;
    std::vector<ChannelGroup*, KitAllocator<ChannelGroup*>> m_Children;
    std::atomic<float> m_Volume{1.0f};
    std::atomic<float> m_Pitch{1.0f};
    std::atomic<bool> m_Mute{false};
    std::atomic<float> m_AudibilityFactor{1.0f};
};
} // namespace AudioKit
