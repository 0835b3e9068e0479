/*
 * Runs listed static script methods around a scene load, working from index tables held in a
 * serialized manager. Class initialization registers two engine callbacks; each one checks the
 * loading mode, fetches the manager from its slot and runs one phase, which is two order lists. An
 * order entry is followed from method to class to assembly and namespace names, and is then
 * resolved to a script method by name at the moment of the call. Nothing resolved is kept between
 * runs. The Transfer functions define the stored layout of the tables, where both field order and
 * alignment count.
 */
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"

// This registration is the only thing here that refers to InitializeClass and CleanupClass;
// without the two entries the scene callbacks would not be installed or removed.
TAVIX_IMPLEMENT_OBJECT(RuntimeInitializeOnLoadManager, 300, .initialize = &RuntimeInitializeOnLoadManager::InitializeClass,
                       .cleanup = &RuntimeInitializeOnLoadManager::CleanupClass)

namespace
{
// The entry of list at index, or null when the index lies outside it (a damaged file).
template <class List>
auto* EntryAt(List& list, int index)
{
    // With 3 entries, indices 0 to 2 give a pointer, while -1 and 3 give null. The pointer leads
    // into the list's own storage, so it is valid only until the list reallocates or is destroyed.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// Both callbacks share this test, so for a given mode both phases run or neither does: 2 and 4
// pass, 0, 1 and 3 do not.
bool RunsInitializeMethods(int loadingMode)
{
    return loadingMode == RuntimeInitializeOnLoadManager::kLoadingModeFirstScene ||
           loadingMode == RuntimeInitializeOnLoadManager::kLoadingModeInitialize;
}
} // namespace

// The order of these calls is the stored order. Moving, adding or dropping one shifts what a
// sequential read assigns to every field after it.
template <class TransferFunction>
void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    TransferAlign(transfer);
    transfer.Transfer(m_ClassName, "m_ClassName");
    TransferAlign(transfer);
    TransferAlign(transfer);
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    TransferAlign(transfer);
    transfer.Transfer(m_IsTavixClass, "m_IsTavixClass");
    // The bool is narrower than the ints around it, so the position is brought back to a boundary
    // before the next record of the array begins.
    TransferAlign(transfer);
}

template <class TransferFunction>
void RuntimeInitializeMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    TransferAlign(transfer);
    TransferAlign(transfer);
    // Running the methods does not consult this number; the sequence comes from the manager's
    // order lists.
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
}

// The label passed in goes to the base class only; the four order arrays allocate under their own
// label. All tables start empty, so ExecuteMethods does nothing until a transfer has filled them.
RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_BeforeTavixMethodExecutionOrders(MemoryLabel::DynamicArray),
      m_AfterTavixMethodExecutionOrders(MemoryLabel::DynamicArray),
      m_BeforeMethodExecutionOrders(MemoryLabel::DynamicArray),
      m_AfterMethodExecutionOrders(MemoryLabel::DynamicArray)
{
}

// No manager is bound here. The callbacks are static and look the manager up when they fire, so
// registering does not depend on the manager being loaded already.
void RuntimeInitializeOnLoadManager::InitializeClass()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneObjectsReadyCallbacks().Register(&BeforeSceneAwake, nullptr, nullptr);
    table.sceneLoadCompleteCallbacks().Register(&AfterSceneAwake, nullptr, nullptr);
}

// Has to mirror InitializeClass, with the same functions on the same two lists; a callback added
// there needs its removal here.
void RuntimeInitializeOnLoadManager::CleanupClass()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneObjectsReadyCallbacks().Unregister(&BeforeSceneAwake, nullptr);
    table.sceneLoadCompleteCallbacks().Unregister(&AfterSceneAwake, nullptr);
}

void RuntimeInitializeOnLoadManager::BeforeSceneAwake(int, void*, int loadingMode)
{
    if (!RunsInitializeMethods(loadingMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteMethods(true);
}

void RuntimeInitializeOnLoadManager::AfterSceneAwake(int, void*, int loadingMode)
{
    if (!RunsInitializeMethods(loadingMode))
        return;
    // Fetched again rather than kept from the earlier phase, because script code has had a chance
    // to run in between.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteMethods(false);
}

// Whether a method counts as the engine's or the game's is decided by the list that names it, not
// by m_IsTavixClass of its class. The lists hold indices into m_ClassMethodInfos.
void RuntimeInitializeOnLoadManager::ExecuteMethods(bool before)
{
    ExecuteList(before ? m_BeforeTavixMethodExecutionOrders : m_AfterTavixMethodExecutionOrders);
    ExecuteList(before ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders);
}

// Entries run in stored order and are not checked for duplicates, so an index listed twice runs
// its method twice.
void RuntimeInitializeOnLoadManager::ExecuteList(const dynamic_array<int>& order)
{
    if (order.empty())
        return;
    // A copy: whatever the called methods do to the manager, the walk stays valid.
    dynamic_array<int> entries(MemoryLabel::Manager);
    entries.assign(order.begin(), order.end());
    for (int methodIndex : entries)
        ExecuteEntry(methodIndex);
}

// For example, entry 5 selects m_ClassMethodInfos[5]; if its m_ClassIndex is 2, m_ClassInfos[2]
// supplies the class name and the two indices that select the assembly and namespace names.
void RuntimeInitializeOnLoadManager::ExecuteEntry(int methodIndex)
{
    // Every index comes from the file: one that points outside its list skips the entry. Copies of
    // the names, since a called method may change this manager.
    const RuntimeInitializeMethodInfo* method = EntryAt(m_ClassMethodInfos, methodIndex);
    if (method == nullptr)
        return;
    const RuntimeInitializeClassInfo* info = EntryAt(m_ClassInfos, method->m_ClassIndex);
    if (info == nullptr)
        return;
    const core::string* assembly = EntryAt(m_AssemblyNames, info->m_AssemblyNameIndex);
    const core::string* namespaze = EntryAt(m_NamespaceNames, info->m_NamespaceIndex);
    if (assembly == nullptr || namespaze == nullptr)
        return;
    const core::string methodName = method->m_MethodName;

    ScriptingClass* klass = GetScriptingClassByName(assembly->c_str(), namespaze->c_str(), info->m_ClassName.c_str());
    if (klass == nullptr)
        return;
    // The search accepts any parameter count; the test below then decides whether the method can
    // be called.
    ScriptingMethod* found = ScriptingFindMethod(klass, methodName.c_str(), kScriptingAnyParameterCount);
    // The call passes no arguments and no target: a method that needs either is not run.
    if (found == nullptr || ScriptingMethodIsInstance(found) || ScriptingMethodGetParamCount(found) != 0)
        return;
    ScriptingInvocation invocation(found);
    ScriptingException* exception = nullptr;
    // The exception pointer is not examined afterwards, so a throwing method does not stop
    // ExecuteList from going on to the next entry.
    invocation.Invoke(&exception); // an exception is logged by the invocation
}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferStringArray(transfer, m_AssemblyNames, "m_AssemblyNames");
    TransferStringArray(transfer, m_NamespaceNames, "m_NamespaceNames");
    TransferAlign(transfer);
    TransferRecordArray(transfer, m_ClassInfos, "m_ClassInfos");
    TransferAlign(transfer);
    TransferRecordArray(transfer, m_ClassMethodInfos, "m_ClassMethodInfos");
    TransferAlign(transfer);
    // Stored as engine before, engine after, game before, game after. Execution groups them
    // differently, taking the two before lists in one phase and the two after lists in the other.
    transfer.Transfer(m_BeforeTavixMethodExecutionOrders, "m_BeforeTavixMethodExecutionOrders");
    transfer.Transfer(m_AfterTavixMethodExecutionOrders, "m_AfterTavixMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    TransferAlign(transfer);
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(RuntimeInitializeOnLoadManager)
TAVIX_IMPLEMENT_JSON_TRANSFER(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    // The cast is checked, so an object of another class in the slot is not mistaken for this
    // manager. Callers test the result for null.
    return DynamicObjectCast<RuntimeInitializeOnLoadManager>(GetManagerBySlot(kRuntimeInitializeOnLoadManagerSlot));
}
