/*
 * Passes a managed object to native code as a temporary record and copies the result back. Classes
 * add their conversion functions to a locked table during member registration; VortanMarshalCall
 * looks up the entry for the object's class, fills a NativeRecord from the object, runs the native
 * call and writes the record back. The record's destructor does the clean-up, so a raise midway
 * does not leak what the conversion allocated.
 */
#include "Platform/ScriptRuntime/VortanMarshal.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

using System::Runtime::InteropServices::MarshalDirectiveException;

VORTAN_CLASS_BEGIN(System::Runtime::InteropServices::MarshalDirectiveException, VortanCorlib::kImageName, "System.Runtime.InteropServices",
                   "MarshalDirectiveException", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

namespace
{
struct MarshalTable
{
    std::mutex mutex;
    std::unordered_map<const VortanClass*, const VortanMarshalFunctions*> entries;
};

MarshalTable& Table()
{
    static MarshalTable table;
    return table;
}

// The lock is released before returning, so what comes back is the registered pointer itself; the
// functions it points to must outlive the table's use.
const VortanMarshalFunctions* OwnEntry(const VortanClass* klass)
{
    MarshalTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.entries.find(klass);
    return found != table.entries.end() ? found->second : nullptr;
}

bool DeclaresInstanceFields(const VortanClass* klass)
{
    if (klass->fields == nullptr)
        return false;
    return std::any_of(klass->fields->begin(), klass->fields->end(),
                       [](const VortanField* field) { return (field->flags & kVortanFieldAttrStatic) == 0; });
}

// Cleans the record up however the native call leaves.
class NativeRecord
{
public:
    // At least one byte is allocated, so Data() points at real storage even for an entry whose
    // nativeSize is 0. The bytes start zeroed.
    NativeRecord(const VortanMarshalFunctions& functions)
        : m_Functions(functions), m_Bytes(static_cast<size_t>(std::max(functions.nativeSize, 1)), 0)
    {
    }
    ~NativeRecord()
    {
        // A conversion that raised has not marked the record filled, so cleanup is not run on a
        // half-written record.
        if (m_Filled)
            m_Functions.cleanup(m_Bytes.data());
    }
    NativeRecord(const NativeRecord&) = delete;
    NativeRecord& operator=(const NativeRecord&) = delete;

    void* Data() { return m_Bytes.data(); }
    void MarkFilled() { m_Filled = true; }

private:
    const VortanMarshalFunctions& m_Functions;
    std::vector<unsigned char> m_Bytes;
    bool m_Filled = false;
};
} // namespace

MarshalDirectiveException* VortanMarshalDirectiveError(const char* message)
{
    return VortanNewException<MarshalDirectiveException>(message);
}

void VortanRegisterMarshalling(VortanClass* klass, const VortanMarshalFunctions* functions)
{
    MarshalTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.entries[klass] = functions;
}

void VortanRaiseMarshalRefusal(const VortanMarshalRefusalText& text)
{
    std::string message = std::string("Cannot marshal field '") + text.field + "' of type '" + text.type + "'";
    message += text.referenceField ? ": Reference type field marshaling is not supported." : ".";
    VortanApiRaiseException(VortanMarshalDirectiveError(message.c_str()));
}

const VortanMarshalFunctions* VortanMarshalFunctionsOf(VortanClass* klass)
{
    // Entries are added by member registration, so looking before completion could miss one.
    VortanMetadataEnsureComplete();
    for (VortanClass* current = klass; current != nullptr; current = current->parent)
    {
        if (const VortanMarshalFunctions* entry = OwnEntry(current))
            return entry;
        // A base's record has no room for fields added below it. If B has an entry and C derives
        // from it with only static fields, C uses B's; once C declares an instance field it needs
        // its own entry, and the result is null.
        if (DeclaresInstanceFields(current))
            return nullptr;
    }
    return nullptr;
}

void VortanMarshalCall(System::Object* object, VortanNativeRecordCall native, void* context)
{
    if (object == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    VortanClass* klass = VortanApiObjectGetClass(object);
    const VortanMarshalFunctions* functions = VortanMarshalFunctionsOf(klass);
    if (functions == nullptr)
    {
        std::string message = "Type '" + VortanClassFullName(klass) + "' cannot be marshaled as a native record.";
        VortanThrow<System::ArgumentException>(message.c_str());
    }
    // For a box this is the data inside it, so the write-back after the call changes that same
    // box.
    void* managed = klass->IsValueType() ? VortanApiObjectUnbox(object) : static_cast<void*>(object);
    NativeRecord record(*functions);
    functions->toNative(managed, record.Data());
    record.MarkFilled();
    native(record.Data(), context);
    // Reached only if the native call returns; when it raises, the object is not written back and
    // the record is still cleaned up.
    functions->fromNative(record.Data(), managed);
}
