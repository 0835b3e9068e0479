// Arbitrary bytes read as a stored animator controller (the first byte picks the reader as in the
// stored-controller target: bits 0-1 the reader, bit 2 edits of the valid template), then played by
// a controller playable for 60 frames. Before each frame every parameter takes a value from the
// input (bytes taken in turn, cycling), so that the machines take their transitions; nothing may
// read outside the constant, loop for ever or crash.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Animation/ControllerFuzzTemplate.h"
#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Fuzz/Common/FuzzTemplateEdits.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
constexpr int kFrames = 60;
constexpr float kFrameTime = 0.125f;
// A byte of input as a float parameter: -8 to 8 in steps of 1/16.
constexpr float kFloatScale = 1.0f / 16.0f;
constexpr int kFloatBias = 128;

TypeTree* g_Tree = nullptr;
std::vector<uint8_t> g_Template;

// Each parameter of the constant, by its type, from the next input byte.
void SetParameters(AnimatorControllerPlayable& playable, const ValueArrayConstant& parameters, const uint8_t* data, size_t size,
                   size_t& cursor)
{
    for (const ValueConstant& parameter : parameters.m_ValueArray)
    {
        const uint8_t byte = data[cursor++ % size];
        switch (parameter.m_Type)
        {
        case gaitmor::kFloatType:
            playable.SetFloat(parameter.m_ID, float(int(byte) - kFloatBias) * kFloatScale);
            break;
        case gaitmor::kIntType:
            playable.SetInteger(parameter.m_ID, int32_t(byte) - kFloatBias);
            break;
        case gaitmor::kBoolType:
        case gaitmor::kTriggerType:
            playable.SetBool(parameter.m_ID, byte & 1);
            break;
        default:
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    MakeControllerFuzzTemplate(g_Template, g_Tree);
    if (const char* folder = FuzzSeedFolder())
    {
        WriteFuzzSeedWithMode(folder, "controller-plain", 0, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "controller-converting", 2, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "edit-plain", 4, "", 0);
        const uint8_t edits[] = {0x10, 0x00, 0xFF, 0x40, 0x00, 0x7F};
        WriteFuzzSeedWithMode(folder, "edit-some", 4, edits, sizeof(edits));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    FuzzInputBytes(data, size, (mode & 4) != 0, g_Template, bytes);

    AnimatorController* controller = NewObject<AnimatorController>();
    FuzzReadByMode(*controller, mode, *g_Tree, bytes);
    auto* playable = new AnimatorControllerPlayable();
    playable->SetController(controller);
    const gaitmor::ControllerConstant* constant = controller->GetControllerConstant();
    size_t cursor = 0;
    DirectorFrameData frame;
    for (int f = 0; f < kFrames && playable->IsValid(); ++f)
    {
        if (constant != nullptr && !constant->m_Values.IsNull())
            SetParameters(*playable, *constant->m_Values, data, size, cursor);
        frame.lastTime = frame.time;
        frame.time += kFrameTime;
        ++frame.updateId;
        playable->PrepareFrame(frame);
    }
    playable->SetController(nullptr);
    delete playable;
    DestroyAndFreeObject(controller);
    return 0;
}
