#pragma once

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Script classes linked into the content builder's tests, in their own image.
namespace ContentTests
{
constexpr const char* kImage = "ContentTests.dll";

using CoreBehaviour = TavixEngine::VortanBehaviour;

class Spinner : public CoreBehaviour
{
    VORTAN_CLASS(Spinner, CoreBehaviour)

public:
    void Update() { m_Turns += 1; }

    float m_Speed = 1.5f;
    int32_t m_Turns = 7;
    System::String* m_Label = nullptr;
    System::ArrayOf<int32_t>* m_Steps = nullptr;
};

// A class that is no behaviour.
class Helper : public TavixEngine::Object
{
    VORTAN_CLASS(Helper, TavixEngine::Object)
};
} // namespace ContentTests
