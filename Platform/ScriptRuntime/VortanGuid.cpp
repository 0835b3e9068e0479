#include "Platform/ScriptRuntime/VortanGuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

VORTAN_CLASS_BEGIN(System::Guid, VortanCorlib::kImageName, "System", "Guid",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(_a, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_b, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_c, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_d, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_e, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_f, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_g, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_h, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_i, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_j, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_k, kVortanFieldAttrPrivate);
    VORTAN_METHOD(NewGuid, kVortanMethodAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
constexpr uint16_t kVersionMask = 0x0FFF;
constexpr uint16_t kVersion4 = 0x4000;  // the top four bits of the third part
constexpr uint8_t kVariantMask = 0x3F;
constexpr uint8_t kVariantRfc4122 = 0x80; // the top two bits of the fourth part: binary 10

void FillRandom(void* bytes, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(bytes);
    while (count > 0)
    {
        const ssize_t got = getrandom(out, count, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            VortanThrow<System::InvalidOperationException>("The system's random source is not available.");
        }
        out += got;
        count -= static_cast<size_t>(got);
    }
}
} // namespace

namespace
{
// Random bytes drawn from the system a batch at a time (an id is made for every tween: one system call
// each would cost more than the rest of the id). Per thread; a forked child draws afresh, so parent and
// child never hand out the same bytes.
constexpr size_t kRandomBatchBytes = 256;
std::atomic<uint32_t> g_ForkCount{0};

struct RandomBatch
{
    unsigned char bytes[kRandomBatchBytes];
    size_t used = kRandomBatchBytes;
    uint32_t forkCount = 0;

    void Take(void* out, size_t count)
    {
        static const bool s_ForkWatched = [] {
            pthread_atfork(nullptr, nullptr, [] { g_ForkCount.fetch_add(1, std::memory_order_relaxed); });
            return true;
        }();
        (void)s_ForkWatched;
        const uint32_t forks = g_ForkCount.load(std::memory_order_relaxed);
        if (used + count > kRandomBatchBytes || forkCount != forks)
        {
            FillRandom(bytes, kRandomBatchBytes);
            used = 0;
            forkCount = forks;
        }
        std::memcpy(out, bytes + used, count);
        // The bytes handed out leave the batch: nothing keeps a copy of an id's randomness.
        std::memset(bytes + used, 0, count);
        used += count;
    }
};

thread_local RandomBatch t_RandomBatch;
} // namespace

System::Guid System::Guid::NewGuid()
{
    Guid guid;
    static_assert(sizeof(Guid) <= kRandomBatchBytes);
    t_RandomBatch.Take(&guid, sizeof(guid));
    guid._c = static_cast<int16_t>((static_cast<uint16_t>(guid._c) & kVersionMask) | kVersion4);
    guid._d = static_cast<uint8_t>((guid._d & kVariantMask) | kVariantRfc4122);
    return guid;
}

namespace
{
// The value's lowest digits in lower-case hex, most significant first; what "%0Nx" writes, without
// the format parser (an id is made for every tween). Written as text units: no decoding on the way.
char16_t* WriteHex(char16_t* out, uint32_t value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i)
    {
        out[i] = kDigits[value & 0xFu];
        value >>= 4;
    }
    return out + digits;
}
} // namespace

System::String* System::Guid::ToString()
{
    char16_t text[kTextLength];
    char16_t* at = WriteHex(text, static_cast<uint32_t>(_a), 8);
    *at++ = u'-';
    at = WriteHex(at, static_cast<uint16_t>(_b), 4);
    *at++ = u'-';
    at = WriteHex(at, static_cast<uint16_t>(_c), 4);
    *at++ = u'-';
    for (const uint8_t byte : {_d, _e})
        at = WriteHex(at, byte, 2);
    *at++ = u'-';
    for (const uint8_t byte : {_f, _g, _h, _i, _j, _k})
        at = WriteHex(at, byte, 2);
    return String::New(text, static_cast<int32_t>(at - text));
}
