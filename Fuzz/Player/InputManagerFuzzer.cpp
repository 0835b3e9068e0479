// Arbitrary data read as the input manager's stored axes, then a frame of input run over them. The
// first byte picks the reader: 0 the stream reader, 1 the swapping stream reader, 2 the converting
// reader over the class's own tree (version 2), 3 the same tree marked version 1 (UI axes upgrade).
// Axis names and key names come from the data.
#include <cmath>
#include <cstdint>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// Made once after the engine is up and kept for the process.
TypeTree* g_Trees[2] = {};

template <class Reader>
void ReadStream(InputManager& input, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    input.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

void ReadConverted(InputManager& input, dynamic_array<uint8_t>& bytes, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(input, "InputManager");
    reader.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    InputManager input(MemoryLabel::Test, kCreateObjectUnregistered);
    for (int i = 0; i < 2; ++i)
    {
        g_Trees[i] = new TypeTree(MemoryLabel::Test);
        GenerateTypeTree(input, *g_Trees[i], 0);
    }
    g_Trees[1]->GetMutableNode(g_Trees[1]->Root()).m_Version = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    InputManager input(MemoryLabel::Test, kCreateObjectUnregistered);
    switch (data[0] & 3)
    {
    case 0: ReadStream<StreamReader>(input, bytes); break;
    case 1: ReadStream<SwappingStreamReader>(input, bytes); break;
    default: ReadConverted(input, bytes, *g_Trees[(data[0] & 3) - 2]); break;
    }

    // Whatever was read: key codes inside the table, names findable by their hash, a frame that
    // runs, joystick axes whose values stay finite.
    for (int code = 0; code < kKeyCodeCount; code += 7)
        input.SetKeyState(code, true);
    for (int joystick = 0; joystick < InputManager::kJoystickListCount; ++joystick)
        input.SetJoystickPosition(joystick, joystick % InputManager::kJoystickAxisCount, 0.5f);
    input.ProcessInput(0.02f);
    for (const InputAxis& axis : input.GetAxes())
    {
        for (int32_t code : {axis.positiveButton, axis.negativeButton, axis.altPositiveButton, axis.altNegativeButton})
        {
            if (static_cast<unsigned>(code) >= static_cast<unsigned>(kKeyCodeCount))
                __builtin_trap();
        }
        const core::string& name = axis.GetName();
        if (!axis.Matches(HashStringModifiedFNV(name.data(), name.size()), std::string_view(name.data(), name.size())))
            __builtin_trap();
        if (axis.type == kAxisTypeJoystick && std::isfinite(axis.sensitivity) && std::isnan(axis.value))
            __builtin_trap();
        input.GetAxis(std::string_view(name.data(), name.size()));
        input.GetButtonDown(std::string_view(name.data(), name.size()));
    }
    return 0;
}
