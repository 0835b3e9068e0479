/*
 * Starts and stops the coroutines of a script behaviour. The starting paths meet in
 * CreateCoroutine, which builds a record around an enumerator, appends it to m_Coroutines and runs
 * its first step at once. The stopping paths first cancel the matching delayed Continue calls
 * under this behaviour's instance ID and then stop records from the list. Reference counts decide
 * whether a record is still running when control returns to the caller.
 */
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Vortan/Coroutine.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/VortanBehaviour.h"

// The coroutine operations of script behaviours (the record and its steps are in Coroutine.cpp).

namespace
{
// The Matches functions are filters for CancelCalls. The user data of a delayed
// Coroutine::Continue call is taken to be its Coroutine record, so they may be used only together
// with that callback.
int MatchesStartMethodName(void* callUserData, void* name)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(callUserData);
    const char* method = coroutine->startMethod != nullptr ? ScriptingMethodGetName(coroutine->startMethod) : nullptr;
    return method != nullptr && std::strcmp(method, static_cast<const char*>(name)) == 0 ? 1 : 0;
}

int MatchesEnumerator(void* callUserData, void* enumerator)
{
    return static_cast<const Coroutine*>(callUserData)->enumerator == enumerator ? 1 : 0;
}

int MatchesRecord(void* callUserData, void* coroutine)
{
    return callUserData == coroutine ? 1 : 0;
}

// Coroutines started directly from an enumerator have no start method and so never match a name.
bool HasStartMethodNamed(const Coroutine* coroutine, const char* name)
{
    const char* method = coroutine->startMethod != nullptr ? ScriptingMethodGetName(coroutine->startMethod) : nullptr;
    return method != nullptr && std::strcmp(method, name) == 0;
}
} // namespace

// Returns false if the enumerator can't be used or the first step threw and left nothing running.
// True with a null out pointer means that the coroutine already finished in its first step.
bool VortanBehaviour::CreateCoroutine(ScriptingObject* enumerator, ScriptingMethod* startMethod, Coroutine** out)
{
    *out = nullptr;
    const ScriptingManager* manager = GetScriptingManager();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    ScriptingMethod* moveNext = nullptr;
    ScriptingMethod* getCurrent = nullptr;
    if (enumerator != nullptr && common != nullptr && common->iEnumeratorMoveNext != nullptr &&
        common->iEnumeratorGetCurrent != nullptr)
    {
        // The interface methods are resolved once to the enumerator's own implementations and kept
        // in the record for later steps.
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, common->iEnumeratorMoveNext);
        getCurrent = ScriptingObjectGetVirtualMethod(enumerator, common->iEnumeratorGetCurrent);
    }
    if (moveNext == nullptr || getCurrent == nullptr)
    {
        const char* name = startMethod != nullptr ? ScriptingMethodGetName(startMethod) : nullptr;
        const core::string text = name != nullptr ? Format("Coroutine '%s' couldn't be started!", name)
                                                  : core::string("Coroutine couldn't be started!");
        LogMessage(text.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, GetInstanceID(), 0, 0);
        return false;
    }

    auto* coroutine = new Coroutine;
    coroutine->enumerator = enumerator;
    // The garbage collector doesn't see the pointer in the native record, so the handle is needed
    // to hold on to the enumerator.
    coroutine->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    coroutine->startMethod = startMethod;
    coroutine->moveNext = moveNext;
    coroutine->getCurrent = getCurrent;
    Coroutine::ClassifyEnumerator(coroutine);
    coroutine->behaviour = this;
    // This first reference belongs to CreateCoroutine and keeps the record valid during Run, even
    // if the coroutine ends there.
    coroutine->refCount = 1;
    m_Coroutines.Append(coroutine);

    bool threw = false;
    Coroutine::Run(coroutine, &threw);
    // The count has to be read before Release, which may free the record. A count of 2, for
    // example, means that something besides this function still holds it, so the coroutine goes
    // on; a count of 1 means that it is over.
    const int32_t count = coroutine->refCount;
    Coroutine::Release(coroutine);
    if (count > 1)
    {
        *out = coroutine;
        return true;
    }
    return !threw;
}

// Wraps a record in a script object that points to it. A null record, as from a coroutine that
// finished in its first step, gives a null object.
ScriptingObject* VortanBehaviour::CreateManagedCoroutine(Coroutine* coroutine)
{
    ScriptingClass* klass = GetCoreScriptingClasses().coroutine;
    if (coroutine == nullptr || klass == nullptr)
        return nullptr;
    // The mark is set before the script object exists, so the record already counts as wrapped
    // when the pointer is stored.
    coroutine->managedWrapper = 1;
    ScriptingObject* managed = ScriptingObjectNew(klass);
    SetScriptingNativeRecord(managed, coroutine);
    return managed;
}

ScriptingObject* VortanBehaviour::StartCoroutineManaged(ScriptingObject* enumerator)
{
    if (!IsOwnerActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                          GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    // The return value isn't needed: the out pointer stays null unless the coroutine is still
    // running.
    CreateCoroutine(enumerator, nullptr, &coroutine);
    return CreateManagedCoroutine(coroutine);
}

Coroutine* VortanBehaviour::StartCoroutineByName(const char* name, ScriptingObject* argument)
{
    if (name == nullptr)
        name = "";
    if (!IsOwnerActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                 name, GetName()),
                          GetInstanceID());
        return nullptr;
    }
    ScriptingClass* klass = GetInstance() != nullptr ? GetScriptClass() : nullptr;
    // Methods with parameters are found as well, since the argument is matched later in
    // InvokeWithOptionalArgument.
    ScriptingMethod* method = klass != nullptr ? FindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly) : nullptr;
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    Coroutine* started = nullptr;
    CallMethodAndStartCoroutine(method, argument, &started);
    return started;
}

ScriptingObject* VortanBehaviour::StartCoroutineByNameManaged(const char* name, ScriptingObject* argument)
{
    return CreateManagedCoroutine(StartCoroutineByName(name, argument));
}

// The declared return type of the method decides, not the class of the result, so an enumerator
// returned as a plain object starts nothing.
Coroutine* VortanBehaviour::TryStartCoroutineFromResult(ScriptingMethod* method, ScriptingObject* result)
{
    if (method == nullptr || result == nullptr || !MethodReturnsEnumerator(method))
        return nullptr;
    Coroutine* coroutine = nullptr;
    CreateCoroutine(result, method, &coroutine);
    return coroutine;
}

void VortanBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    // Pending calls are cancelled for every coroutine with this start method, while the loop below
    // stops just the first such record in the list.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &MatchesStartMethodName, const_cast<char*>(name));
    for (Coroutine* coroutine = m_Coroutines.first; coroutine != nullptr; coroutine = coroutine->next)
    {
        if (HasStartMethodNamed(coroutine, name))
        {
            Coroutine::Stop(coroutine);
            // The walk must end here, because the record may be gone after Stop and its next
            // pointer with it.
            return;
        }
    }
}

void VortanBehaviour::StopCoroutineByEnumerator(ScriptingObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &MatchesEnumerator, enumerator);
    for (Coroutine* coroutine = m_Coroutines.first; coroutine != nullptr; coroutine = coroutine->next)
    {
        // Enumerators are compared by identity, so a second enumerator from the same method isn't
        // affected.
        if (coroutine->enumerator == enumerator)
        {
            Coroutine::Stop(coroutine);
            return;
        }
    }
}

void VortanBehaviour::StopCoroutineByCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // A record kept only by its managed Coroutine has ended already.
    const bool alive = coroutine->refCount > 0;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &MatchesRecord, coroutine);
    // The count is read again after the cancelling, so a record whose count has dropped to zero in
    // the meantime isn't stopped a second time.
    if (alive && coroutine->refCount > 0)
        Coroutine::Stop(coroutine);
}

void VortanBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.Empty())
        return;
    // With no filter function, all delayed Continue calls of this behaviour are cancelled.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, nullptr, nullptr);
    // The head is fetched anew each time instead of following next pointers, so the loop relies on
    // Stop taking the record off the list.
    while (Coroutine* coroutine = m_Coroutines.first)
        Coroutine::Stop(coroutine);
}
