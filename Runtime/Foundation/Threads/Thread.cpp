/*
 * Starts, names, prioritises and joins one POSIX thread per Thread object. Run stores the entry
 * data, creates the thread and waits until RunThreadWrapper has attached its memory state; the
 * wrapper then names the thread, calls the entry function and clears the running flag. Running and
 * holding a handle are separate states: the handle stays with the object after the entry function
 * returns, until Join gives it up. Stopping is cooperative, through a quit flag that the entry
 * function has to poll.
 */
#include "Runtime/Foundation/Threads/Thread.h"

#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sched.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
using SetThreadNameFunction = int (*)(pthread_t, const char*);

// Looked up at run time: the function is missing on some systems, which leaves threads unnamed.
SetThreadNameFunction FindSetThreadNameFunction()
{
    static const SetThreadNameFunction s_Function = [] {
        void* symbol = dlsym(RTLD_DEFAULT, "pthread_setname_np");
        SetThreadNameFunction function = nullptr;
        static_assert(sizeof(function) == sizeof(symbol));
        // The bytes are copied because C++ only conditionally supports casting an object pointer
        // to a function pointer.
        std::memcpy(&function, &symbol, sizeof(function));
        return function;
    }();
    return s_Function;
}

void NameCurrentThread(const char* name)
{
    SetThreadNameFunction setName = FindSetThreadNameFunction();
    if (setName == nullptr)
        return;
    char systemName[kMaxSystemThreadNameLength + 1];
    std::strncpy(systemName, name, kMaxSystemThreadNameLength);
    // strncpy writes no terminator when the name has 15 characters or more.
    systemName[kMaxSystemThreadNameLength] = '\0';
    setName(pthread_self(), systemName);
}
}

// With a range of 1 to 99 and a creation priority of 50, below normal gives 1 + 49 / 2 = 25. Under
// Linux's default policy both limits are 0, so a thread created at 0 gets 0 for any request.
int ComputeThreadPriority(int32_t requested, int creationPriority, int minimum, int maximum)
{
    switch (requested)
    {
        case kHighPriority:
            return maximum;
        case kNormalPriority:
            return creationPriority;
        case kBelowNormalPriority:
            return minimum + (creationPriority - minimum) / 2;
        default:
            return minimum;
    }
}

Thread::~Thread()
{
    if (m_HasThread)
        Join(true);
}

bool Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int32_t processorMask)
{
    // Still set after the entry function has returned, so a finished thread also has to be joined
    // before the next Run.
    if (m_HasThread)
    {
        ErrorString(Format("Thread '%s' is already running; join it before running it again", m_Name ? m_Name : ""));
        return false;
    }
    // Everything the new thread reads is written before pthread_create. Clearing the quit flag
    // here keeps a stop meant for the previous run from ending this one.
    m_QuitRequested.store(false);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_ProcessorMask = processorMask;
    m_Running.store(true);
    m_Attached.store(false);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so small requests are
    // raised to it.
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
    const int error = pthread_create(&m_Thread, &attributes, RunThreadWrapper, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        // Undoes the flag set ahead of creation; m_HasThread is still false, so Run can be tried
        // again.
        m_Running.store(false);
        ErrorString(Format("Error creating thread '%s': %d", m_Name ? m_Name : "", error));
        return false;
    }
    m_HasThread = true;
    // The new thread's allocations for its own memory state are done before the creator goes on,
    // so what the creator sees of the allocators next is not moved by a thread still starting.
    while (!m_Attached.load(std::memory_order_acquire))
        sched_yield();

    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_CreationPriority = parameters.sched_priority;
    // A priority chosen before Run was only stored by SetPriority, so it takes effect here.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    return true;
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread& thread = *static_cast<Thread*>(self);
    GetMemoryManager().AttachThread(thread.m_TempAllocatorSize);
    thread.m_Attached.store(true, std::memory_order_release);
    // The processor mask has nothing to apply to on this platform.
    if (thread.m_Name != nullptr)
        NameCurrentThread(thread.m_Name);

    void* result = thread.m_EntryPoint(thread.m_UserData);

    // The owner may destroy the object once it sees running cleared: touch it no more.
    thread.m_Running.store(false);
    // IsRunning can already answer false while this detach is in progress; Join waits for it to
    // finish.
    GetMemoryManager().DetachThread();
    return result;
}

void Thread::Join(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_QuitRequested.store(true);
    if (m_HasThread)
    {
        if (pthread_equal(m_Thread, pthread_self()))
            ErrorString(Format("***Thread '%s' tried to join itself!***", m_Name ? m_Name : ""));
        // Joining oneself fails (and is logged) rather than deadlocking.
        const int error = pthread_join(m_Thread, nullptr);
        if (error != 0)
            ErrorString(Format("Error joining threads: %d", error));
    }
    m_HasThread = false;
    m_Thread = pthread_t{};
    m_Running.store(false);
}

void Thread::RequestStop()
{
    m_QuitRequested.store(true);
}

void Thread::SetPriority(int32_t priority)
{
    m_Priority = priority;
    if (m_Running.load() && m_HasThread)
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        return;
    // The limits depend on the policy, so the thread's current one is queried first.
    const int target = ComputeThreadPriority(m_Priority, m_CreationPriority, sched_get_priority_min(policy),
                                             sched_get_priority_max(policy));
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(m_Thread, policy, &parameters);
}
