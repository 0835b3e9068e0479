/*
 * Registers a set of descriptive attributes and the humanoid bone records with the script runtime,
 * and converts a bone entry between its managed and native forms. Several attributes have empty
 * registrations because their mere presence on a declaration is the information. For bones, a
 * marshalling table connects the runtime to three functions: one fills a native record with
 * allocated names, one builds managed strings from such a record, and one frees the names. Whoever
 * fills a native record must have it cleaned up afterwards.
 */
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"

#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(ComponentMenuAttribute, kImage, "TavixEngine", "ComponentMenuAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_AddComponentMenu, kVortanFieldAttrPrivate);
    // The order is a separate field that stays 0 unless the two-argument constructor sets it, so
    // entries without an explicit order share the same rank.
    VORTAN_FIELD(m_Ordering, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_componentMenu, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_componentOrder, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ParameterDefaultAttribute, kImage, "TavixEngine", "ParameterDefaultAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPrivate);
    // Equals and GetHashCode are registered as slots, so virtual calls made through System::Object
    // reach these versions. Neither C++ method is declared virtual; the registration is what makes
    // the override work.
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DocsExclusionAttribute, kImage, "TavixEngine", "DocsExclusionAttribute", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StructAlignmentAttribute, kImage, "TavixEngine", "StructAlignmentAttribute", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Align, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ImageEffectOpaque, kImage, "TavixEngine", "ImageEffectOpaque", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ImageEffectTransformsToLDR, kImage, "TavixEngine", "ImageEffectTransformsToLDR",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HideInInspector, kImage, "TavixEngine", "HideInInspector", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SharedBetweenAnimatorsAttribute, kImage, "TavixEngine", "SharedBetweenAnimatorsAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ApiMemberMarkerAttribute, kImage, "TavixEngine", "ApiMemberMarkerAttribute",
                   kVortanTypeAttrNotPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RequiresComponentAttribute, kImage, "TavixEngine", "RequiresComponentAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Type, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(FloatPropertyAttribute, kImage, "TavixEngine", "FloatPropertyAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HumanLimit, kImage, "TavixEngine", "HumanLimit", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Min, kVortanFieldAttrPrivate);
    // The fields are listed in the order of the C++ struct: three vectors of 12 bytes, then three
    // 4-byte values, 36 + 12 = 48. Native records copy these bytes as a block, so a reordered or
    // resized field changes what native code reads.
    VORTAN_FIELD(m_Max, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Center, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AxisLength, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_UseDefaultValues, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Reserved, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// The runtime passes untyped addresses, and these lambdas only restore the types before calling
// the real functions. They capture nothing, which lets them convert to plain function pointers.
// With 8-byte pointers nativeSize is 8 + 8 + 48 = 64.
constexpr VortanMarshalFunctions kHumanBoneMarshalling{
    .nativeSize = sizeof(TavixEngine::HumanBoneNative),
    .toNative = [](void* managed, void* native) {
        TavixEngine::HumanBoneToNative(*static_cast<TavixEngine::HumanBone*>(managed),
                                       *static_cast<TavixEngine::HumanBoneNative*>(native));
    },
    .fromNative = [](const void* native, void* managed) {
        TavixEngine::HumanBoneFromNative(*static_cast<const TavixEngine::HumanBoneNative*>(native),
                                         *static_cast<TavixEngine::HumanBone*>(managed));
    },
    .cleanup = [](void* native) { TavixEngine::HumanBoneCleanupNative(*static_cast<TavixEngine::HumanBoneNative*>(native)); },
};
} // namespace

VORTAN_CLASS_BEGIN(HumanBone, kImage, "TavixEngine", "HumanBone", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_BoneName, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_HumanName, kVortanFieldAttrPrivate);
    VORTAN_FIELD(limit, kVortanFieldAttrPublic);
    // Without this entry the runtime would not know to use the conversions above, which a record
    // with managed strings needs because it cannot be copied byte for byte.
    VORTAN_MARSHALLING(kHumanBoneMarshalling);
    VORTAN_METHOD(get_boneName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_boneName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_humanName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_humanName, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

bool ParameterDefaultAttribute::Equals(System::Object* other)
{
    // A null result means other is not an attribute of this type, so the comparison ends as
    // unequal without looking at values.
    ParameterDefaultAttribute* attribute = VortanAs<ParameterDefaultAttribute>(other);
    if (attribute == nullptr)
        return false;
    // A missing value has no object to dispatch on, so it is settled here: null against null is
    // equal, null against any object is not.
    if (m_Value == nullptr)
        return attribute->m_Value == nullptr;
    // Dispatches on the stored value's own class, so values are compared by content where that
    // class defines it. The other side may still be null and is handed on as it is.
    return VortanCallVirtual<&System::Object::Equals>(m_Value, attribute->m_Value);
}

int32_t ParameterDefaultAttribute::GetHashCode()
{
    if (m_Value == nullptr)
        return System::Object::GetHashCode();
    // Uses the value's own hash, in step with Equals delegating to the value.
    return VortanCallVirtual<&System::Object::GetHashCode>(m_Value);
}

void TavixEngine::HumanBoneToNative(const HumanBone& bone, HumanBoneNative& native)
{
    // Each conversion yields a separate native string that the record then owns. Existing pointers
    // are overwritten without being freed, so a record that still holds names must go through
    // HumanBoneCleanupNative first.
    native.boneName = VortanApiStringToUtf8(bone.m_BoneName);
    native.humanName = VortanApiStringToUtf8(bone.m_HumanName);
    // The limit holds only plain numbers, so its bytes can be copied whole. The native array is
    // declared with sizeof(HumanLimit), which keeps both sides the same length if the struct
    // grows.
    std::memcpy(native.limit, &bone.limit, sizeof(native.limit));
}

void TavixEngine::HumanBoneFromNative(const HumanBoneNative& native, HumanBone& bone)
{
    // Builds new managed strings and leaves the native names alone; the record still owns them and
    // needs its cleanup afterwards.
    bone.m_BoneName = VortanApiStringNew(native.boneName);
    bone.m_HumanName = VortanApiStringNew(native.humanName);
    std::memcpy(&bone.limit, native.limit, sizeof(native.limit));
}

void TavixEngine::HumanBoneCleanupNative(HumanBoneNative& native)
{
    VortanApiFree(native.boneName);
    VortanApiFree(native.humanName);
    // Clearing the pointers keeps a second cleanup of the same record from freeing the same
    // addresses twice.
    native.boneName = nullptr;
    native.humanName = nullptr;
}
