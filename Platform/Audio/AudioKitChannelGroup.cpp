/*
 * Keeps the group tree and the unit graph in step: linking a child group connects the child's head
 * to the parent's own unit, so sound climbs the same path as the m_Parent pointers. Edits of
 * either take the system's graph lock, which has to be recursive because these methods call each
 * other and DSP methods that lock it again. Volume, pitch, mute and audibility factor are separate
 * relaxed atomics, so setting them needs no lock. A group keeps no list of its channels; they are
 * found by scanning the system's channels for those whose m_Group is this group.
 */
#include "Platform/Audio/AudioKitChannelGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioKitSystem.h"

namespace AudioKit
{
ChannelGroup::ChannelGroup(System* system, const char* name) : m_System(system)
{
    // At most 63 characters are kept, and a null name becomes an empty one.
    std::strncpy(m_Name, name != nullptr ? name : "", kNameLength - 1);
    m_Name[kNameLength - 1] = '\0';
}

ChannelGroup::~ChannelGroup() = default;

// The parameter and ancestor checks come before the first edit, so a child they refuse keeps its
// place. Adding a child to the parent it already has moves it to the end of m_Children.
int ChannelGroup::addGroup(ChannelGroup* child)
{
    if (child == nullptr || child->m_System != m_System || child == m_System->m_Master)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    for (const ChannelGroup* ancestor = this; ancestor != nullptr; ancestor = ancestor->m_Parent)
    {
        // With A above B above C, C.addGroup(A) walks C, B, A and stops here; linking them would
        // close a loop in both the tree and the graph.
        if (ancestor == child)
            return kErrDSPConnection;
    }
    if (child->m_Parent != nullptr)
    {
        // The link leaves from the child's head, so units stacked on the child with addDSP travel
        // with it.
        child->m_Head->disconnectFrom(child->m_Parent->m_Unit);
        auto& siblings = child->m_Parent->m_Children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), child));
    }
    const int result = m_Unit->addInput(child->m_Head, nullptr);
    if (result != kOK)
        return result;
    child->m_Parent = this;
    m_Children.push_back(child);
    return kOK;
}

int ChannelGroup::getNumGroups(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    *count = static_cast<int>(m_Children.size());
    return kOK;
}

int ChannelGroup::getNumChannels(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = static_cast<int>(std::count_if(m_System->m_Channels.begin(), m_System->m_Channels.end(),
                                            [this](const Channel* channel) { return channel->m_Group == this; }));
    return kOK;
}

int ChannelGroup::getChannel(int index, Channel** channel) const
{
    if (channel == nullptr || index < 0)
        return kErrInvalidParam;
    *channel = nullptr;
    for (Channel* candidate : m_System->m_Channels)
    {
        // The index counts down only on channels of this group. With channels X (here), Y
        // (elsewhere), Z (here), index 1 drops to 0 at X, skips Y and returns Z.
        if (candidate->m_Group == this && index-- == 0)
        {
            *channel = candidate;
            return kOK;
        }
    }
    return kErrInvalidParam;
}

int ChannelGroup::getGroup(int index, ChannelGroup** group) const
{
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    if (group == nullptr || index < 0 || static_cast<size_t>(index) >= m_Children.size())
        return kErrInvalidParam;
    *group = m_Children[static_cast<size_t>(index)];
    return kOK;
}

int ChannelGroup::getParentGroup(ChannelGroup** parent) const
{
    if (parent == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    *parent = m_Parent;
    return kOK;
}

int ChannelGroup::setVolume(float volume)
{
    // NaN has to be caught first, since it compares false with 0 and would pass the range check
    // below. There is no upper limit, so volumes above 1 amplify.
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    if (volume < 0.0f)
        return kErrInvalidParam;
    m_Volume.store(volume, std::memory_order_relaxed);
    return kOK;
}

int ChannelGroup::getVolume(float* volume) const
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Volume.load(std::memory_order_relaxed);
    return kOK;
}

int ChannelGroup::setPitch(float pitch)
{
    if (!std::isfinite(pitch))
        return kErrInvalidFloat;
    if (pitch <= 0.0f)
        return kErrInvalidParam;
    m_Pitch.store(pitch, std::memory_order_relaxed);
    return kOK;
}

int ChannelGroup::getPitch(float* pitch) const
{
    if (pitch == nullptr)
        return kErrInvalidParam;
    *pitch = m_Pitch.load(std::memory_order_relaxed);
    return kOK;
}

// The volume is left alone: UnitGain answers 0 while the flag is set, and unmuting brings the old
// level back.
int ChannelGroup::setMute(bool mute)
{
    m_Mute.store(mute, std::memory_order_relaxed);
    return kOK;
}

int ChannelGroup::getMute(bool* mute) const
{
    if (mute == nullptr)
        return kErrInvalidParam;
    *mute = m_Mute.load(std::memory_order_relaxed);
    return kOK;
}

int ChannelGroup::getAudibility(float* audibility) const
{
    if (audibility == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    // A group at 0.5 with factor 1, under a parent at 0.8 and a master at 1, gives 0.4. One muted
    // group on the way up makes the product 0.
    float product = 1.0f;
    for (const ChannelGroup* group = this; group != nullptr; group = group->m_Parent)
        product *= group->UnitGain() * group->m_AudibilityFactor.load(std::memory_order_relaxed);
    *audibility = product;
    return kOK;
}

int ChannelGroup::getDSPHead(DSP** head) const
{
    if (head == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    *head = m_Head;
    return kOK;
}

int ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (dsp == nullptr || dsp->m_System != m_System || dsp->m_Group != nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    // The unit must come without connections. Feeds also counts a unit as reaching itself, which
    // catches adding the present head a second time.
    if (dsp->Feeds(m_Head) || !dsp->m_Inputs.empty() || !dsp->m_Outputs.empty())
        return kErrDSPConnection;
    // The new unit takes over the head's outputs, then pulls the old head.
    DSP* oldHead = m_Head;
    // Each pass unlinks the front output and hangs its replacement on dsp, so the list shrinks
    // until it is empty. The mix is read before Unlink because Unlink frees the connection.
    while (!oldHead->m_Outputs.empty())
    {
        DSPConnection* out = oldHead->m_Outputs.front();
        DSP* target = out->m_Output;
        float mix = 1.0f;
        out->getMix(&mix);
        DSP::Unlink(out);
        DSPConnection* moved = nullptr;
        target->addInput(dsp, &moved);
        moved->setMix(mix);
    }
    const int result = dsp->addInput(oldHead, connection);
    if (result != kOK)
        return result;
    m_Head = dsp;
    dsp->setActive(true);
    return kOK;
}

int ChannelGroup::getName(char* name, int nameLength) const
{
    if (name == nullptr || nameLength <= 0)
        return kErrInvalidParam;
    // Copies as much as fits and ends it with a zero; a length of 1 gives an empty string.
    std::strncpy(name, m_Name, static_cast<size_t>(nameLength) - 1);
    name[nameLength - 1] = '\0';
    return kOK;
}

int ChannelGroup::getSystemObject(System** system) const
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

int ChannelGroup::release()
{
    if (this == m_System->m_Master)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    // Channels and child groups leave first, while this group is still linked and known to the
    // system.
    m_System->MoveChannelsToMaster(this);
    // addGroup erases the child from this m_Children as it moves it, which is what ends the loop.
    while (!m_Children.empty())
        m_System->m_Master->addGroup(m_Children.back());
    if (m_Parent != nullptr)
    {
        m_Head->disconnectFrom(m_Parent->m_Unit);
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
        m_Parent = nullptr;
    }
    // This comes last: no member is used after the system has dropped the group.
    m_System->ForgetGroup(this);
    return kOK;
}
} // namespace AudioKit
