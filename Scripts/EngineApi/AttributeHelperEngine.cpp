/*
 * Answers the engine's questions about a script class from the attributes on it and its bases, and
 * registers the attribute classes involved. Three of the answers step from the class towards
 * VortanBehaviour, starting with FirstOfWalk, and none of these looks at VortanBehaviour itself.
 * The execution order is the exception: it leaves the search through the bases to a single
 * inherited lookup. No result is kept between calls.
 */
#include "Scripts/EngineApi/AttributeHelperEngine.h"

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::DisallowMultipleComponent, kImage, "TavixEngine", "DisallowMultipleComponent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RequireComponent, kImage, "TavixEngine", "RequireComponent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Type0, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Type1, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Type2, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::EditorScriptAttribute, kImage, "TavixEngine", "EditorScriptAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::IntPairPropertyAttribute, kImage, "TavixEngine", "IntPairPropertyAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_First, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Second, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::EmptyMarkerAttribute, kImage, "TavixEngine", "EmptyMarkerAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::IntValueAttribute, kImage, "TavixEngine", "IntValueAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Value, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetValue, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AttributeHelperEngine, kImage, "TavixEngine", "AttributeHelperEngine",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(GetParentTypeDisallowingMultipleInclusion, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetRequiredComponents, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CheckIsEditorScript, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetDefaultExecutionOrderFor, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// The next class of a walk: null past the top or at the script component base.
System::Type* NextInWalk(System::Type* type)
{
    System::Type* base = type->get_BaseType();
    return base != nullptr && base != TypeArgument<VortanBehaviour>() ? base : nullptr;
}

// A null type or VortanBehaviour itself gives an empty walk, so the callers' loops simply do not
// run and need no null check of their own.
System::Type* FirstOfWalk(System::Type* type)
{
    return type != nullptr && type != TypeArgument<VortanBehaviour>() ? type : nullptr;
}

template <class A>
bool DeclaresAttribute(System::Type* type)
{
    // False leaves out inherited attributes, so a hit names the class that carries the attribute
    // itself.
    return type->GetCustomAttributes(TypeArgument<A>(), false)->Length() > 0;
}
} // namespace

System::Type* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(System::Type* type)
{
    // Base links lead only upwards, so the walk is stored first and then read backwards. With C :
    // B : A : VortanBehaviour the list is C, B, A; if A and C both carry the attribute, the scan
    // starts at index 2 and answers A.
    auto* walk = System::Collections::Generic::List<System::Type*>::New();
    for (System::Type* current = FirstOfWalk(type); current != nullptr; current = NextInWalk(current))
        walk->Add(current);
    // The most basic class first.
    for (int32_t i = walk->get_Count() - 1; i >= 0; --i)
    {
        if (DeclaresAttribute<DisallowMultipleComponent>(walk->get_Item(i)))
            return walk->get_Item(i);
    }
    return nullptr;
}

System::ArrayOf<System::Type*>* AttributeHelperEngine::GetRequiredComponents(System::Type* type)
{
    System::Collections::Generic::List<System::Type*>* found = nullptr;
    for (System::Type* current = FirstOfWalk(type); current != nullptr;)
    {
        // Only the class's own attributes are read, because the loop visits the bases itself;
        // inherited ones would be added a second time.
        auto* attributes = VortanCast<System::ArrayOf<RequireComponent*>>(
            current->GetCustomAttributes(TypeArgument<RequireComponent>(), false));
        System::Type* base = current->get_BaseType();
        for (RequireComponent* attribute : *attributes)
        {
            // The shortcut holds only while no more derived class has had an attribute. Nothing is
            // lost by returning early: this is the class's sole attribute and the walk would end
            // at this base. The array has length 3 even with empty slots, so one required type X
            // gives X, null, null and the caller must accept nulls.
            if (found == nullptr && attributes->Length() == 1 && base == TypeArgument<VortanBehaviour>())
            {
                auto* slots = System::ArrayOf<System::Type*>::New(3);
                (*slots)[0] = attribute->m_Type0;
                (*slots)[1] = attribute->m_Type1;
                (*slots)[2] = attribute->m_Type2;
                return slots;
            }
            // Created at the first attribute, not at the first type, so attributes that hold only
            // nulls lead to an empty array rather than null.
            if (found == nullptr)
                found = System::Collections::Generic::List<System::Type*>::New();
            for (System::Type* required : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
            {
                // Duplicates stay: if a class requires X and its base has two attributes requiring
                // X and Y, the result is X, X, Y.
                if (required != nullptr)
                    found->Add(required);
            }
        }
        // The same stopping rule as NextInWalk, on the base already fetched for the shortcut test.
        current = base != TypeArgument<VortanBehaviour>() ? base : nullptr;
    }
    if (found == nullptr)
        return nullptr;
    auto* result = System::ArrayOf<System::Type*>::New(found->get_Count());
    for (int32_t i = 0; i < found->get_Count(); ++i)
        (*result)[i] = found->get_Item(i);
    return result;
}

bool AttributeHelperEngine::CheckIsEditorScript(System::Type* type)
{
    // One marked class anywhere in the walk is enough; a null type answers false.
    for (System::Type* current = FirstOfWalk(type); current != nullptr; current = NextInWalk(current))
    {
        if (DeclaresAttribute<EditorScriptAttribute>(current))
            return true;
    }
    return false;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(System::Type* type)
{
    // Unlike the walks above, a null type raises here, and true makes the lookup include the
    // bases.
    System::ArrayOf<System::Object*>* attributes =
        VortanNotNull(type)->GetCustomAttributes(TypeArgument<DefaultExecutionOrder>(), true);
    if (attributes->Length() == 0)
        return 0;
    // The lookup was filtered by this type, which is what the unchecked cast relies on; further
    // entries are ignored.
    return static_cast<DefaultExecutionOrder*>((*attributes)[0])->get_order();
}
