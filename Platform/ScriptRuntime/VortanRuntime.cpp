/*
 * Brings the script runtime up and down and keeps its process-wide state: one domain, made on
 * first request, the host's settings behind one mutex, and a record for each attached thread.
 * VortanApiInit starts the collector and completes the metadata, then names the domain and
 * attaches the calling thread as the main one. VortanApiShutdown gives that attachment back after
 * running the pending finalizers. Attach and detach calls nest per thread and have to balance,
 * with thread exit as the backstop. Assemblies are found by name among the images the metadata
 * lists.
 */
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanAsyncCall.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

// Life cycle, the domain and its assemblies, and the threads attached to the runtime.
struct VortanDomain
{
    std::string friendlyName;
};

struct VortanThread
{
    std::thread::id id;
    bool registeredWithCollector; // this runtime registered the thread, so it unregisters it
    int attachCount;              // nested attachments; the last detach unregisters
};

namespace
{
struct RuntimeSettings
{
    std::mutex mutex;
    int unhandledExceptionPolicy = 0;
    std::vector<std::string> arguments;
    std::string configDir;
    std::string dataDir;
};

RuntimeSettings& GetSettings()
{
    // Never destroyed: the layer is used until the process ends, past the engine's memory shutdown.
    static RuntimeSettings* const s_Settings = new RuntimeSettings;
    return *s_Settings;
}

// Set by the first VortanApiInit and cleared by VortanApiShutdown, after which another init runs
// the set-up again on the same domain.
std::atomic<bool> g_Initialized{false};
// Goes from null to the domain once and is not reset at shutdown, so a pointer handed out earlier
// stays good.
std::atomic<VortanDomain*> g_Domain{nullptr};
std::mutex g_DomainMutex;
// A default id matches no running thread, so it stands for "no main thread".
std::atomic<std::thread::id> g_MainThread{std::thread::id()};

// Null while the thread is not attached; the last detach frees the record.
thread_local VortanThread* t_CurrentThread = nullptr;

// A thread that ends while attached is detached on its way out: the collector must not go on
// counting (and stopping) a thread that no longer exists.
struct DetachAtThreadExit
{
    bool armed = false;
    ~DetachAtThreadExit()
    {
        // The flag stays set after an ordinary detach, so the pointer is tested too: a thread that
        // already detached has nothing left to undo.
        if (armed && t_CurrentThread != nullptr)
        {
            t_CurrentThread->attachCount = 1; // the thread is gone, whoever attached it
            VortanApiThreadDetach(t_CurrentThread);
        }
    }
};
thread_local DetachAtThreadExit t_DetachAtThreadExit;

// Assembly names compare without a ".dll" or ".exe" ending.
std::string WithoutAssemblyExtension(const char* name)
{
    const size_t length = std::strlen(name);
    // The length test keeps a name that is nothing but an ending: "Game.dll" becomes "Game", while
    // ".dll" stays whole. The match is case-sensitive and drops one ending at most.
    if (length > 4 && (std::strcmp(name + length - 4, ".dll") == 0 || std::strcmp(name + length - 4, ".exe") == 0))
        return std::string(name, length - 4);
    return name;
}
} // namespace

// --- Settings -----------------------------------------------------------------------------------------
void VortanApiSetUnhandledExceptionPolicy(int policy)
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    GetSettings().unhandledExceptionPolicy = policy;
}

int VortanApiGetUnhandledExceptionPolicy()
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    return GetSettings().unhandledExceptionPolicy;
}

void VortanApiSetCommandLineArguments(int argc, const char* const* argv, int)
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    GetSettings().arguments.clear();
    // A null argv leaves the list empty. A null entry becomes an empty text, so the arguments
    // after it keep their index.
    for (int i = 0; i < argc && argv != nullptr; ++i)
        GetSettings().arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

int VortanApiGetCommandLineArgumentCount()
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    return static_cast<int>(GetSettings().arguments.size());
}

const char* VortanApiGetCommandLineArgument(int index)
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    const std::vector<std::string>& arguments = GetSettings().arguments;
    // The sign is tested before the cast, which would turn -1 into a huge size. The text belongs
    // to the settings and lasts until the arguments are next set.
    return index >= 0 && static_cast<size_t>(index) < arguments.size() ? arguments[index].c_str() : nullptr;
}

void VortanApiSetConfigDir(const char* folder)
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    GetSettings().configDir = folder != nullptr ? folder : "";
}

const char* VortanApiGetConfigDir()
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    return GetSettings().configDir.c_str();
}

void VortanApiSetDataDir(const char* folder)
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    GetSettings().dataDir = folder != nullptr ? folder : "";
}

const char* VortanApiGetDataDir()
{
    std::lock_guard<std::mutex> lock(GetSettings().mutex);
    return GetSettings().dataDir.c_str();
}

// --- Life cycle -----------------------------------------------------------------------------------------
VortanDomain* VortanApiInit(const char* rootDomainName)
{
    // The collector comes up first, before the attach below registers this thread with it.
    VortanCollectorEnsureStarted();
    VortanMetadataEnsureComplete();
    VortanDomain* domain = VortanApiDomainGet();
    // The exchange lets one caller through: a repeated init changes neither the domain's name nor
    // the main thread, and adds no attachment.
    if (g_Initialized.exchange(true))
        return domain;
    domain->friendlyName = rootDomainName != nullptr ? rootDomainName : "";
    g_MainThread.store(std::this_thread::get_id());
    VortanApiThreadAttach(domain);
    VortanPrepareOutOfMemory();
    return domain;
}

void VortanApiShutdown()
{
    if (!g_Initialized.load())
        return;
    // Both steps run while the flag is still set and this thread still attached, so finalizers
    // find an initialized runtime.
    VortanAsyncCallShutdown();
    VortanApiGCRunPendingFinalizers();
    g_Initialized.store(false);
    // Undoes one attachment of the calling thread, which is init's own when both run on the same
    // thread. Further attachments keep the record alive.
    VortanApiThreadDetach(VortanApiThreadCurrent());
    g_MainThread.store(std::thread::id());
}

bool VortanApiIsInitialized()
{
    return g_Initialized.load();
}

bool VortanApiIsMainThread()
{
    return g_Initialized.load() && g_MainThread.load() == std::this_thread::get_id();
}

// --- Domain and assemblies ------------------------------------------------------------------------------
VortanDomain* VortanApiDomainGet()
{
    if (VortanDomain* domain = g_Domain.load(std::memory_order_acquire))
        return domain;
    std::lock_guard<std::mutex> lock(g_DomainMutex);
    // Another thread may have made the domain while this one waited. The mutex already orders that
    // store, so a relaxed load is enough.
    if (VortanDomain* domain = g_Domain.load(std::memory_order_relaxed))
        return domain;
    VortanDomain* domain = new VortanDomain;
    // Pairs with the acquire load above: a thread that sees the pointer also sees the constructed
    // domain.
    g_Domain.store(domain, std::memory_order_release);
    return domain;
}

const char* VortanApiDomainGetFriendlyName(VortanDomain* domain)
{
    return domain->friendlyName.c_str();
}

VortanAssembly* VortanApiDomainAssemblyOpen(VortanDomain*, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Only the requested name loses its ending; the listed names are compared as they are. Folders
    // are kept, so "Lib/Game.dll" looks for "Lib/Game".
    const std::string wanted = WithoutAssemblyExtension(name);
    for (VortanImage* image : VortanAllImages())
    {
        if (wanted == image->assembly->name)
            return image->assembly;
    }
    return nullptr;
}

VortanImage* VortanApiAssemblyGetImage(VortanAssembly* assembly)
{
    return assembly != nullptr ? assembly->image : nullptr;
}

const char* VortanApiAssemblyGetName(VortanAssembly* assembly)
{
    return assembly->name;
}

const char* VortanApiImageGetName(VortanImage* image)
{
    return image->name;
}

VortanAssembly* VortanApiImageGetAssembly(VortanImage* image)
{
    return image->assembly;
}

// --- Threads ------------------------------------------------------------------------------------------------
VortanThread* VortanApiThreadCurrent()
{
    return t_CurrentThread;
}

VortanThread* VortanApiThreadAttach(VortanDomain*)
{
    if (t_CurrentThread != nullptr)
    {
        ++t_CurrentThread->attachCount;
        return t_CurrentThread;
    }
    VortanThread* thread = new VortanThread;
    thread->attachCount = 1;
    thread->id = std::this_thread::get_id();
    thread->registeredWithCollector = VortanCollectorRegisterCurrentThread();
    t_CurrentThread = thread;
    // Touching the thread-local object also gets its destructor run when this thread ends.
    t_DetachAtThreadExit.armed = true;
    return thread;
}

// After two attaches the count is 2: the first detach leaves 1 and returns, the second reaches 0,
// unregisters the thread and frees the record.
void VortanApiThreadDetach(VortanThread* thread)
{
    // A thread can detach only itself, because the collector call below acts on the calling
    // thread. Null or another thread's handle is ignored.
    if (thread == nullptr || thread != t_CurrentThread)
        return;
    // An inner user's detach must not pull the thread from under an outer one still running managed code.
    if (--thread->attachCount > 0)
        return;
    if (thread->registeredWithCollector)
        VortanCollectorUnregisterCurrentThread();
    // With the pointer cleared, the next attach starts a new record and the exit hook finds
    // nothing to do.
    t_CurrentThread = nullptr;
    delete thread;
}
