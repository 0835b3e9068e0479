#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The vtable slot a pointer to a virtual member names. In the Itanium C++ ABI on x86-64 such a
// pointer holds 1 + the byte offset of the entry; the destructor takes entries 0 and 1.
template <class MemberPointer>
long VtableSlot(MemberPointer member)
{
    static_assert(sizeof(MemberPointer) == 2 * sizeof(uintptr_t), "Itanium member function pointer");
    uintptr_t words[2];
    std::memcpy(words, &member, sizeof(words));
    if ((words[0] & 1u) == 0)
        return -1; // not virtual
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

// The threaded client and the command stream name operations by slot: the class's virtuals must sit
// exactly where the operation list puts them.
TEST(GfxDeviceSlots, EveryOperationSitsInItsListedVtableSlot)
{
    int checked = 0;
#define CHECK_SLOT(slot, kind, ret, name, params)                           \
    EXPECT_EQ(VtableSlot(&GfxDevice::name), static_cast<long>(slot)) << #name; \
    ++checked;
    TAVIX_GFX_DEVICE_OPERATIONS(CHECK_SLOT)
#undef CHECK_SLOT
    EXPECT_EQ(checked, kGfxDeviceSlotCount - 2);
}

TEST(GfxDeviceSlots, ThreadableDevicesContinueAt217)
{
    EXPECT_EQ(VtableSlot(&GfxThreadableDevice::OnAttachedToClient), static_cast<long>(kGfxSlotThreadableAttached));
    EXPECT_EQ(VtableSlot(&GfxThreadableDevice::SetShadersOnRenderThread), 218L);
    // Replacing an operation keeps its slot.
    EXPECT_EQ(VtableSlot(&GfxThreadableDevice::SetShadersMainThread), static_cast<long>(kGfxSlotSetShadersMainThread));
}
#endif
} // namespace
