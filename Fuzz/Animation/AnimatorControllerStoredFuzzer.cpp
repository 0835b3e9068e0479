// Arbitrary bytes read as a stored animator controller through the three binary readers; the
// constant read must be complete (every slot a record, every count with its storage) and its chain of
// blocks no larger than the input allows; it is then written back and read again. The first byte
// picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: edit the valid stored template instead: the rest of the input is (16-bit position, byte) edits.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Animation/ControllerFuzzTemplate.h"
#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Fuzz/Common/FuzzTemplateEdits.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
// The records may take this many bytes per input byte, plus the first block and the records a reader
// makes by default: more means a stored count or size was trusted beyond the data. The chain's
// capacity counts the tails of blocks too: a record that does not fit the rest of a block starts a
// new one, so the blocks may be as little as half used.
constexpr size_t kBytesPerInputByte = 4;
constexpr size_t kBlockUse = 2;
constexpr size_t kFixedAllowance = 2 * AnimatorController::kConstantBlockSize;

TypeTree* g_Tree = nullptr;
std::vector<uint8_t> g_Template;

void Check(AnimatorController& controller, size_t inputSize)
{
    const gaitmor::ControllerConstant* constant = controller.GetControllerConstant();
    if (constant == nullptr || !gaitmor::IsCompleteControllerConstant(*constant))
        std::abort();
    if (controller.GetControllerAllocator().GetTotalCapacity() > kBlockUse * kBytesPerInputByte * inputSize + kFixedAllowance)
        std::abort();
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
        WriteFuzzSeedWithMode(folder, "edit-swapped", 5, "", 0);
        WriteFuzzSeedWithMode(folder, "edit-converting", 6, "", 0);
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
    Check(*controller, bytes.size());
    // Written back and read again: the writer completes the constant, the reader must take it whole.
    const dynamic_array<uint8_t> written = FuzzWriteStoredForm(*controller);
    AnimatorController* again = NewObject<AnimatorController>();
    FuzzReadStream<StreamReader>(*again, written);
    Check(*again, written.size());
    DestroyAndFreeObject(again);
    DestroyAndFreeObject(controller);
    return 0;
}
