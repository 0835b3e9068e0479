/*
 * Hands out variants of UI materials that carry given stencil and colour-write settings, sharing
 * one variant among callers that ask for the same combination. Acquire searches a static list of
 * entries for a match and raises its count, or builds a new material and entry. Release finds the
 * entry by the variant's pointer and destroys the material when the count reaches zero, so an
 * Acquire that yields a variant is paired with one Release. DestroyUtil chooses between immediate
 * and deferred destruction according to how the application is running.
 */
#include "Scripts/UI/Core/StencilMaterialCache.h"

#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(StencilMaterialEntry, kImage, "TavixEngine.UI", "StencilMaterialEntry", kVortanTypeAttrNotPublic)
    VORTAN_FIELD(baseMaterial, kVortanFieldAttrPublic);
    VORTAN_FIELD(customMaterial, kVortanFieldAttrPublic);
    VORTAN_FIELD(referenceCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(stencilId, kVortanFieldAttrPublic);
    VORTAN_FIELD(operation, kVortanFieldAttrPublic);
    VORTAN_FIELD(comparison, kVortanFieldAttrPublic);
    VORTAN_FIELD(readMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(writeMask, kVortanFieldAttrPublic);
    VORTAN_FIELD(alphaClip, kVortanFieldAttrPublic);
    VORTAN_FIELD(colorMask, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(StencilMaterialCache, kImage, "TavixEngine.UI", "StencilMaterialCache",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(s_Entries, kVortanFieldAttrPrivate);
    using AcquireShort = TavixEngine::Material* (*)(TavixEngine::Material*, int32_t, int32_t, int32_t, int32_t);
    using AcquireFull = TavixEngine::Material* (*)(TavixEngine::Material*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    // Acquire is overloaded, so the two pointer types above tell each registration which function
    // to bind.
    VORTAN_METHOD_OVERLOAD(Acquire, AcquireShort, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_OVERLOAD(Acquire, AcquireFull, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Release, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(ReleaseAll, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DestroyUtil, kImage, "TavixEngine.UI", "DestroyUtil",
                   kVortanTypeAttrNotPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(DestroyObject, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(DestroyByMode, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

namespace
{
System::String* Text(const char* utf8)
{
    return System::String::New(utf8);
}

// The stencil properties in the order they are checked.
constexpr const char* kRequiredProperties[] = {
    StencilProperties::kStencilId,        StencilProperties::kStencilOperation, StencilProperties::kStencilComparison,
    StencilProperties::kStencilReadMask,  StencilProperties::kStencilWriteMask, StencilProperties::kColorWriteMask,
};

// Compares every input that shapes a variant, the base by pointer. alphaClip is left out because
// it follows from operation and writeMask, which are both compared.
bool Matches(StencilMaterialEntry* entry, TavixEngine::Material* base, int32_t id, int32_t operation, int32_t comparison,
             int32_t colorMask, int32_t readMask, int32_t writeMask)
{
    return entry->baseMaterial == base && entry->stencilId == id && entry->operation == operation &&
           entry->comparison == comparison && entry->readMask == readMask && entry->writeMask == writeMask &&
           entry->colorMask == colorMask;
}
} // namespace

StencilMaterialCache::EntryList* StencilMaterialCache::Entries()
{
    if (s_Entries == nullptr)
        s_Entries = EntryList::New();
    return s_Entries;
}

TavixEngine::Material* StencilMaterialCache::Acquire(Material* base, int32_t stencilId, int32_t operation, int32_t comparison,
                                                     int32_t colorMask)
{
    // Both masks are passed as 255, so the low eight bits of the stencil value are all read and
    // written.
    return Acquire(base, stencilId, operation, comparison, colorMask, StencilState::kFullMask, StencilState::kFullMask);
}

TavixEngine::Material* StencilMaterialCache::Acquire(Material* base, int32_t stencilId, int32_t operation, int32_t comparison,
                                                     int32_t colorMask, int32_t readMask, int32_t writeMask)
{
    // An id of 0 with colour mask 15 asks for nothing a variant would change, so the base comes
    // back with no entry added and no count raised. An id of 0 with colour mask 0 goes on, because
    // switching colour writes off still needs a variant.
    if ((stencilId <= 0 && colorMask == StencilState::kAllColors) || !TavixEngine::Object::IsAlive(base))
        return base;
    for (const char* property : kRequiredProperties)
    {
        // The first missing property ends the call: the caller gets the unchanged base, the
        // warning names that property alone, and no count is raised.
        if (!base->HasPropertyByName(Text(property)))
        {
            const std::string message = "Material " + base->get_name()->ToUtf8() + " doesn't have " + property +
                                        " property";
            Debug::LogWarningWithContext(Text(message.c_str()), base);
            return base;
        }
    }
    EntryList* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* entry = entries->get_Item(i);
        if (!Matches(entry, base, stencilId, operation, comparison, colorMask, readMask, writeMask))
            continue;
        // Destroyed behind the cache's back: forget it rather than hand out a dead material.
        if (!TavixEngine::Object::IsAlive(entry->customMaterial))
        {
            // Breaking out after the removal leads to the code below, which builds a fresh variant
            // for the same settings with its count back at one.
            entries->RemoveAt(i);
            break;
        }
        // The variant is shared, so the count records one more holder, who owes a Release in turn.
        ++entry->referenceCount;
        return entry->customMaterial;
    }

    auto* entry = VortanNew<StencilMaterialEntry>();
    entry->referenceCount = 1;
    entry->baseMaterial = base;
    entry->customMaterial = VortanNew<Material>(base);
    // The variant is made at run time, so it is hidden from the hierarchy and kept out of saved
    // scenes.
    entry->customMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    entry->stencilId = stencilId;
    entry->operation = operation;
    entry->comparison = comparison;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorMask;
    // Clipping is wanted only when the graphic really writes to the stencil: kReplace with write
    // mask 255 gives true, while kKeep, or a write mask of 0, gives false.
    entry->alphaClip = operation != StencilState::kKeep && writeMask > 0;
    // The name spells out the settings for debugging; lookups compare the entry's fields instead.
    // A base named Icon may give "Stencil Id:1, Op:2, Comp:8, WriteMask:255, ReadMask:255,
    // ColorMask:15, AlphaClip:1 (Icon)".
    const std::string name = "Stencil Id:" + std::to_string(stencilId) + ", Op:" + std::to_string(operation) +
                             ", Comp:" + std::to_string(comparison) + ", WriteMask:" + std::to_string(writeMask) +
                             ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colorMask) +
                             ", AlphaClip:" + (entry->alphaClip ? "1" : "0") + " (" + base->get_name()->ToUtf8() + ")";
    Material* custom = entry->customMaterial;
    custom->set_name(Text(name.c_str()));
    custom->SetIntByName(Text(StencilProperties::kStencilId), stencilId);
    custom->SetIntByName(Text(StencilProperties::kStencilOperation), operation);
    custom->SetIntByName(Text(StencilProperties::kStencilComparison), comparison);
    custom->SetIntByName(Text(StencilProperties::kStencilReadMask), readMask);
    custom->SetIntByName(Text(StencilProperties::kStencilWriteMask), writeMask);
    custom->SetIntByName(Text(StencilProperties::kColorWriteMask), colorMask);
    // This property is not among the required ones, so it is set only where the shader declares
    // it. The keyword below is switched either way.
    if (custom->HasPropertyByName(Text(StencilProperties::kAlphaClip)))
        custom->SetIntByName(Text(StencilProperties::kAlphaClip), entry->alphaClip ? 1 : 0);
    if (entry->alphaClip)
        custom->EnableKeyword(Text(StencilProperties::kAlphaClipKeyword));
    else
        custom->DisableKeyword(Text(StencilProperties::kAlphaClipKeyword));
    entries->Add(entry);
    return custom;
}

// Matches by the variant, not by its base. A material that no entry holds leaves the cache
// unchanged, so callers may pass whatever Acquire returned without tracking which kind it was.
void StencilMaterialCache::Release(Material* material)
{
    if (material == nullptr)
        return;
    EntryList* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* entry = entries->get_Item(i);
        if (entry->customMaterial != material)
            continue;
        // With two holders, the first Release takes the count from 2 to 1 and the material lives
        // on; the second takes it to 0, which destroys the material and removes the entry.
        if (--entry->referenceCount == 0)
        {
            DestroyUtil::DestroyByMode(entry->customMaterial);
            entry->baseMaterial = nullptr;
            entries->RemoveAt(i);
        }
        // Each entry is built with a material of its own, so no later entry can match.
        return;
    }
}

// Destroys the variants whatever their counts, so remaining holders are left with destroyed
// materials. A later Release of one finds no entry and does nothing.
void StencilMaterialCache::ReleaseAll()
{
    EntryList* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* entry = entries->get_Item(i);
        DestroyUtil::DestroyByMode(entry->customMaterial);
        entry->baseMaterial = nullptr;
    }
    entries->Clear();
}

// Decides by editor or player, not by play mode, so play mode inside the editor also destroys at
// once. Null and already destroyed objects are passed over.
void DestroyUtil::DestroyByMode(TavixEngine::Object* object)
{
    if (!TavixEngine::Object::IsAlive(object))
        return;
    if (Application::get_isEditor())
        TavixEngine::Object::DestroyImmediateNoAssets(object);
    else
        TavixEngine::Object::DestroyZeroDelay(object);
}

// Unlike DestroyByMode, this decides by whether the application is playing, so play mode in the
// editor takes the deferred path.
void DestroyUtil::DestroyObject(TavixEngine::Object* object)
{
    if (!TavixEngine::Object::IsAlive(object))
        return;
    if (!Application::get_isPlaying())
    {
        TavixEngine::Object::DestroyImmediateNoAssets(object);
        return;
    }
    // Deferred destruction leaves the object in place for a while, so a game object is detached
    // first and its old parent no longer has it as a child in the meantime.
    if (auto* gameObject = VortanAs<GameObject>(object))
        gameObject->get_transform()->SetParent(nullptr, true);
    TavixEngine::Object::DestroyZeroDelay(object);
}
