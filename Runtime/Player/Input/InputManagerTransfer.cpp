// The stored form of the input manager (class version 2): "m_Axes", a vector of InputAxis (class
// version 3). Buttons are stored by key name and read back through the key table, so a name the
// table does not hold reads as no key.
#include <cstdint>
#include <type_traits>

#include "Runtime/Objects/TransformFieldTransfer.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Seven empty strings (their length words), three floats, two bools and their padding, three ints.
constexpr size_t kMinStoredAxisSize = 7 * 4 + 3 * 4 + 4 + 3 * 4;

// Stored versions before the user-interface axes existed.
constexpr int kInputManagerVersionWithoutUIAxes = 1;

template <class TransferFunction>
void TransferText(TransferFunction& transfer, core::string& text, const char* name)
{
    transfer.Transfer(text, name);
    transfer.Align();
}

template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    core::string text;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        text = KeyCodeToString(code);
    TransferText(transfer, text, name);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (!transfer.DidReadLastField())
            return; // not stored: the button stays
    }
    if constexpr (kIsTransferReader<TransferFunction>)
        code = StringToKeyCode(std::string_view(text.data(), text.size()));
}
} // namespace

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kClassVersion);
    TransferText(transfer, m_Name, "m_Name");
    if constexpr (kIsTransferReader<TransferFunction>)
        RecomputeNameHash();
    TransferText(transfer, descriptiveName, "descriptiveName");
    TransferText(transfer, descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

// Readers resize a copy of the list to the stored count (existing axes stay and are read over in
// place) and keep it only when the data held all of it: a count the data cannot hold, or data that
// ends early, leaves the list as it was.
template <class TransferFunction>
void InputManager::TransferAxes(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        transfer.WriteUInt32(static_cast<uint32_t>(m_Axes.size()));
        for (InputAxis& axis : m_Axes)
            axis.Transfer(transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer("m_Axes", "vector", &m_Axes, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        InputAxis element;
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        AxisList staged = m_Axes;
        transfer.Transfer(staged, "m_Axes");
        if (transfer.GetCachedReader().IsOutOfBounds())
            return;
        m_Axes.swap(staged);
        m_AxisIndexStale = true;
        if (transfer.StoredVersionAtMost(kInputManagerVersionWithoutUIAxes))
            AddDefaultUIAxes();
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // No references; the pass keeps the hashes in step with the names.
        for (InputAxis& axis : m_Axes)
            axis.RecomputeNameHash();
        m_AxisIndexStale = true;
    }
    else
    {
        const int32_t count = static_cast<int32_t>(transfer.ReadUInt32());
        const size_t leastBytes = count < 0 ? SIZE_MAX : static_cast<size_t>(count) * kMinStoredAxisSize;
        if (transfer.GetCachedReader().IsOutOfBounds() || !transfer.GetCachedReader().ValidateReadSize(leastBytes))
            return;
        AxisList staged = m_Axes;
        staged.resize(static_cast<size_t>(count));
        for (InputAxis& axis : staged)
        {
            axis.Transfer(transfer);
            if (transfer.GetCachedReader().IsOutOfBounds())
                return;
        }
        m_Axes.swap(staged);
        m_AxisIndexStale = true;
    }
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kClassVersion);
    Super::Transfer(transfer);
    TransferAxes(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(InputManager)
