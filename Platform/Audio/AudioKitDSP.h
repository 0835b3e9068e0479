#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioKitMemory.h"
#include "Platform/Audio/AudioKitTypes.h"

// A DSP unit: one node of the kit's mixing graph. A unit pulls its inputs (each through a connection
// with its own mix level), sums them, runs its read callback over the sum unless it is bypassed, and
// hands the block to its outputs. Graph edits run on the main thread under the system's graph lock;
// the mixer thread walks the graph under the same lock. Flags, mix levels and user data are atomic
// and may change while the mixer runs.
namespace AudioKit
{
class DSPConnection
{
public:
    int setMix(float volume);
    int getMix(float* volume) const;
    int getInput(DSP** input) const;
    int getOutput(DSP** output) const;

    // Mixer side.
    float MixRelaxed() const { return m_Mix.load(std::memory_order_relaxed); }
    const float* InputBlock() const;

private:
    friend class DSP;
    friend class System;
    friend class ChannelGroup;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    DSPConnection(DSP* input, DSP* output) : m_Input(input), m_Output(output) {}

    DSP* m_Input;
    DSP* m_Output;
    std::atomic<float> m_Mix{1.0f};
};

class DSP
{
public:
    using Connections = std::vector<DSPConnection*, KitAllocator<DSPConnection*>>;

    // Makes input feed this unit (added as the last input). kErrDSPConnection for a loop or itself.
    int addInput(DSP* input, DSPConnection** connection);
    // Removes every connection between this unit and target, in either direction.
    int disconnectFrom(DSP* target);
    int disconnectAll(bool inputs, bool outputs);
    int getNumInputs(int* count);
    int getInput(int index, DSP** input, DSPConnection** connection);
    int getNumOutputs(int* count);
    int getOutput(int index, DSP** output, DSPConnection** connection);
    // Takes the unit out of its chain: its inputs feed its outputs directly.
    int remove();

    int setBypass(bool bypass);
    int getBypass(bool* bypass) const;
    // An inactive unit gives silence and does not pull its inputs. Units made by createDSP start
    // inactive; ChannelGroup::addDSP activates them.
    int setActive(bool active);
    int getActive(bool* active) const;

    // Any pointer may be null.
    int getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight) const;
    int setUserData(void* userData);
    int getUserData(void** userData) const;
    int getNumParameters(int* count) const;
    // Values outside the parameter's range are refused (kErrInvalidParam), NaN and infinities too.
    int setParameter(int index, float value);
    int getParameter(int index, float* value, char* valueText, int valueTextLength);
    int reset();
    int getSystemObject(System** system) const;
    // Disconnects the unit, calls its release callback and frees it. Group units belong to their
    // group (kErrInvalidParam).
    int release();

private:
    friend class System;
    friend class ChannelGroup;
    friend class DSPConnection;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    template <class T>
    friend void KitDelete(T* object);

    DSP(System* system, const DSPDescription& description, ChannelGroup* group);
    ~DSP();

    bool Feeds(const DSP* target) const; // whether this unit reaches target through its outputs
    static void Unlink(DSPConnection* connection);

    System* m_System;
    DSPDescription m_Description;
    std::vector<DSPParameterDescription, KitAllocator<DSPParameterDescription>> m_Parameters;
    std::vector<float, KitAllocator<float>> m_ParameterValues;
    ChannelGroup* m_Group; // the group whose own unit this is, or null
    DSPState m_State;
    std::atomic<void*> m_UserData;
    std::atomic<bool> m_Bypass{false};
    std::atomic<bool> m_Active{false};
    Connections m_Inputs;
    Connections m_Outputs;

    // Mixer side: the block this unit produced last (m_Stamp) and its buffers.
    float* m_Out = nullptr;
    float* m_In = nullptr; // the sum of the inputs, only for units with a read callback
    // The block the unit produced: m_Out, or the block of its only input when it passes that through
    // unchanged (no read callback running, one input at gain 1).
    float* m_Result = nullptr;
    uint64_t m_Stamp = 0;
    bool m_InputZeroed = false;
};
inline const float* DSPConnection::InputBlock() const
{
    return m_Input->m_Result;
}
} // namespace AudioKit
