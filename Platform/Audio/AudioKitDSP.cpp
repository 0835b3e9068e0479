/*
 * Implements the edges and nodes of the mixing graph. Each DSPConnection is listed twice, in the
 * inputs of the unit that pulls it and in the outputs of the unit that feeds it; addInput creates
 * both entries and Unlink erases both and frees the connection, so the other graph edits are built
 * on these two. Parameter calls take a different path: the value is checked against the unit's own
 * copy of the descriptions, offered to the callback, then cached. Releasing a unit goes through
 * remove, then the release callback, then the system's ForgetUnit.
 */
#include "Platform/Audio/AudioKitDSP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Audio/AudioKitSystem.h"

namespace AudioKit
{
int DSPConnection::setMix(float volume)
{
    // The range check alone would let NaN through, as NaN < 0 is false.
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    if (volume < 0.0f)
        return kErrInvalidParam;
    m_Mix.store(volume, std::memory_order_relaxed);
    return kOK;
}

int DSPConnection::getMix(float* volume) const
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Mix.load(std::memory_order_relaxed);
    return kOK;
}

int DSPConnection::getInput(DSP** input) const
{
    if (input == nullptr)
        return kErrInvalidParam;
    *input = m_Input;
    return kOK;
}

int DSPConnection::getOutput(DSP** output) const
{
    if (output == nullptr)
        return kErrInvalidParam;
    *output = m_Output;
    return kOK;
}

// Copies the parameter descriptions and starts each value at its default. The setParameter
// callback is not called for these defaults, so a unit's state has to begin with the same numbers.
DSP::DSP(System* system, const DSPDescription& description, ChannelGroup* group)
    : m_System(system), m_Description(description), m_Group(group), m_State{this, nullptr},
      m_UserData(description.userData)
{
    if (description.numParameters > 0 && description.parameterDescriptions != nullptr)
    {
        m_Parameters.assign(description.parameterDescriptions, description.parameterDescriptions + description.numParameters);
        for (const DSPParameterDescription& parameter : m_Parameters)
            m_ParameterValues.push_back(parameter.defaultValue);
    }
    // From here m_Parameters is the one source. A count given without a table ends as 0, and the
    // caller's array is no longer referred to.
    m_Description.numParameters = static_cast<int>(m_Parameters.size());
    m_Description.parameterDescriptions = nullptr;
}

DSP::~DSP() = default;

// Walks the outputs depth first and counts a unit as reaching itself. The recursion ends because
// addInput refuses loops. It takes no lock, so callers hold the graph lock.
bool DSP::Feeds(const DSP* target) const
{
    if (this == target)
        return true;
    for (const DSPConnection* connection : m_Outputs)
    {
        if (connection->m_Output->Feeds(target))
            return true;
    }
    return false;
}

// The connection must be in both lists, since the find results are erased unchecked. It is freed
// here, so pointers handed out by addInput, getInput or getOutput become invalid.
void DSP::Unlink(DSPConnection* connection)
{
    DSP* input = connection->m_Input;
    DSP* output = connection->m_Output;
    input->m_Outputs.erase(std::find(input->m_Outputs.begin(), input->m_Outputs.end(), connection));
    output->m_Inputs.erase(std::find(output->m_Inputs.begin(), output->m_Inputs.end(), connection));
    KitDelete(connection);
}

// The same input may be added twice, which makes two connections with separate mix levels. On
// failure the lists and the caller's pointer stay as they were.
int DSP::addInput(DSP* input, DSPConnection** connection)
{
    if (input == nullptr || input->m_System != m_System)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    // The mixer pulls inputs first: a unit that this one already feeds cannot also be its input.
    if (Feeds(input) || input == this)
        return kErrDSPConnection;
    DSPConnection* made = KitNew<DSPConnection>(input, this);
    if (made == nullptr)
        return kErrMemory;
    m_Inputs.push_back(made);
    input->m_Outputs.push_back(made);
    if (connection != nullptr)
        *connection = made;
    return kOK;
}

int DSP::disconnectFrom(DSP* target)
{
    if (target == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    // Unlink erases slot i and shifts the later ones down. Counting backwards, removing slot 1 of
    // 3 moves slot 2 into a place already passed, so none is skipped. Finding no connection to
    // target still gives kOK.
    for (size_t i = m_Inputs.size(); i-- > 0;)
    {
        if (m_Inputs[i]->m_Input == target)
            Unlink(m_Inputs[i]);
    }
    for (size_t i = m_Outputs.size(); i-- > 0;)
    {
        if (m_Outputs[i]->m_Output == target)
            Unlink(m_Outputs[i]);
    }
    return kOK;
}

int DSP::disconnectAll(bool inputs, bool outputs)
{
    // Unlink shortens the list on each pass, so emptiness is tested again every time.
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    while (inputs && !m_Inputs.empty())
        Unlink(m_Inputs.back());
    while (outputs && !m_Outputs.empty())
        Unlink(m_Outputs.back());
    return kOK;
}

int DSP::getNumInputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    *count = static_cast<int>(m_Inputs.size());
    return kOK;
}

int DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    // The lock is taken before the index check so that the list cannot change between the check
    // and the read. Either output pointer may be null.
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    if (index < 0 || static_cast<size_t>(index) >= m_Inputs.size())
        return kErrInvalidParam;
    if (input != nullptr)
        *input = m_Inputs[static_cast<size_t>(index)]->m_Input;
    if (connection != nullptr)
        *connection = m_Inputs[static_cast<size_t>(index)];
    return kOK;
}

int DSP::getNumOutputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    *count = static_cast<int>(m_Outputs.size());
    return kOK;
}

int DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    if (index < 0 || static_cast<size_t>(index) >= m_Outputs.size())
        return kErrInvalidParam;
    if (output != nullptr)
        *output = m_Outputs[static_cast<size_t>(index)]->m_Output;
    if (connection != nullptr)
        *connection = m_Outputs[static_cast<size_t>(index)];
    return kOK;
}

int DSP::remove()
{
    // A group's own unit is where its children connect, so it cannot be taken out.
    if (m_Group != nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_System->m_GraphLock);
    // A group whose head this is takes the unit below as its head.
    for (ChannelGroup* group : m_System->m_Groups)
    {
        // Heads are moved while m_Inputs still holds the unit below; after the disconnect at the
        // end there would be nothing to read. Without inputs the group falls back to its own unit.
        if (group->m_Head == this)
            group->m_Head = m_Inputs.empty() ? group->m_Unit : m_Inputs.front()->m_Input;
    }
    // The master has a check of its own and may be null here.
    if (m_System->m_Master != nullptr && m_System->m_Master->m_Head == this)
        m_System->m_Master->m_Head = m_Inputs.empty() ? m_System->m_Master->m_Unit : m_Inputs.front()->m_Input;
    // Each output is joined to each input: two inputs and two outputs give four direct
    // connections. No loop can arise, as these units were already linked in that direction through
    // this one. The old connections go afterwards because the loops read them.
    for (DSPConnection* out : std::vector<DSPConnection*, KitAllocator<DSPConnection*>>(m_Outputs))
    {
        for (DSPConnection* in : m_Inputs)
            out->m_Output->addInput(in->m_Input, nullptr);
    }
    return disconnectAll(true, true);
}

int DSP::setBypass(bool bypass)
{
    m_Bypass.store(bypass, std::memory_order_relaxed);
    return kOK;
}

int DSP::getBypass(bool* bypass) const
{
    if (bypass == nullptr)
        return kErrInvalidParam;
    *bypass = m_Bypass.load(std::memory_order_relaxed);
    return kOK;
}

int DSP::setActive(bool active)
{
    m_Active.store(active, std::memory_order_relaxed);
    return kOK;
}

int DSP::getActive(bool* active) const
{
    if (active == nullptr)
        return kErrInvalidParam;
    *active = m_Active.load(std::memory_order_relaxed);
    return kOK;
}

int DSP::getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight) const
{
    if (name != nullptr)
    {
        // The whole fixed-size array is copied, so the caller's buffer must be at least as large
        // as DSPDescription's name field.
        std::memcpy(name, m_Description.name, sizeof(m_Description.name));
        name[sizeof(m_Description.name) - 1] = '\0';
    }
    if (version != nullptr)
        *version = m_Description.version;
    if (channels != nullptr)
        *channels = m_Description.channels;
    if (configWidth != nullptr)
        *configWidth = 0;
    if (configHeight != nullptr)
        *configHeight = 0;
    return kOK;
}

int DSP::setUserData(void* userData)
{
    // Release here pairs with acquire in getUserData: a thread that reads the new pointer also
    // sees what was written behind it before this call.
    m_UserData.store(userData, std::memory_order_release);
    return kOK;
}

int DSP::getUserData(void** userData) const
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData.load(std::memory_order_acquire);
    return kOK;
}

int DSP::getNumParameters(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = static_cast<int>(m_Parameters.size());
    return kOK;
}

int DSP::setParameter(int index, float value)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Parameters.size())
        return kErrInvalidParam;
    // NaN would pass both range comparisons below, so it is refused first.
    if (!std::isfinite(value))
        return kErrInvalidFloat;
    const DSPParameterDescription& parameter = m_Parameters[static_cast<size_t>(index)];
    if (value < parameter.min || value > parameter.max)
        return kErrInvalidParam;
    // The callback goes before the cache: if it refuses the value, getParameter keeps answering
    // the old one.
    if (m_Description.setParameter != nullptr)
    {
        const int result = m_Description.setParameter(&m_State, index, value);
        if (result != kOK)
            return result;
    }
    m_ParameterValues[static_cast<size_t>(index)] = value;
    return kOK;
}

int DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Parameters.size())
        return kErrInvalidParam;
    // The cached value is what the callback starts from and may replace. If the callback fails,
    // the caller's outputs are not written.
    float current = m_ParameterValues[static_cast<size_t>(index)];
    char text[32] = {};
    if (m_Description.getParameter != nullptr)
    {
        const int result = m_Description.getParameter(&m_State, index, &current, text);
        if (result != kOK)
            return result;
    }
    else
    {
        // Without a callback the number itself is the text, so 0.5 reads 0.50.
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(current));
    }
    if (value != nullptr)
        *value = current;
    if (valueText != nullptr && valueTextLength > 0)
    {
        // Text that does not fit is cut: 500.00 into a buffer of 4 becomes 500.
        std::strncpy(valueText, text, static_cast<size_t>(valueTextLength) - 1);
        valueText[valueTextLength - 1] = '\0';
    }
    return kOK;
}

int DSP::reset()
{
    return m_Description.reset != nullptr ? m_Description.reset(&m_State) : kOK;
}

int DSP::getSystemObject(System** system) const
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

int DSP::release()
{
    if (m_Group != nullptr)
        return kErrInvalidParam;
    // Its one error is for group units, which were turned away above, so the result needs no
    // check.
    remove();
    // The release callback runs with the unit out of the graph: the mixer no longer reaches it.
    const int result = m_Description.release != nullptr ? m_Description.release(&m_State) : kOK;
    // The unit is dropped even when its callback failed; the callback's result was saved
    // beforehand, as the unit must not be touched after this.
    m_System->ForgetUnit(this);
    return result;
}
} // namespace AudioKit
