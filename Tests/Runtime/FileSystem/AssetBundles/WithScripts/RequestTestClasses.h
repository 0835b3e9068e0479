#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace RequestTests
{
constexpr const char* kImage = "AssetBundleRequestTests.dll";

// A script request object: the native operation in the first field after the header.
class Request : public System::Object
{
    VORTAN_CLASS(Request, System::Object)

public:
    void* m_Ptr;
};

// The wrapper class of game objects, and a class no asset has.
class GameObjectApi : public TavixEngine::Object
{
    VORTAN_CLASS(GameObjectApi, TavixEngine::Object)
};

class Unrelated : public TavixEngine::Object
{
    VORTAN_CLASS(Unrelated, TavixEngine::Object)
};

void LinkRequestTestClasses();
} // namespace RequestTests
