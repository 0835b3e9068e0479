#pragma once

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GameObject.h"

namespace TavixEngine
{
// The script side of a UI canvas: the engine calls SendWillRenderCanvases once per frame before the
// canvases build their batches, and the listeners (the UI framework's layout and graphics rebuilds)
// run. The rest of the class arrives with the script API.
class Canvas : public Behaviour
{
    VORTAN_CLASS(Canvas, Behaviour)

public:
    static void SendWillRenderCanvases();

    static System::Action* willRenderCanvases;
};
} // namespace TavixEngine
