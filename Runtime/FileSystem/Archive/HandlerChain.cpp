/*
 * Spreads calls over a list of handlers, walked from the highest index down to 0. Most yes-or-no
 * operations go through Any, which stops at the first true. Queries about a file's properties
 * first pick one handler with ExistingMember and ask only that one. Calls whose "no answer" is not
 * false walk the list themselves, and Enumerate asks every member.
 */
#include "Runtime/FileSystem/Archive/HandlerChain.h"

#include "Runtime/FileSystem/FileEntryData.h"

template <class Function>
bool HandlerChain::Any(Function function)
{
    // i is tested before it is decremented, so the body sees size - 1 down to 0, and an empty list
    // ends at once without wrapping the unsigned index. With two members, index 1 is asked before
    // index 0.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (function(m_Handlers[i]))
            return true;
    }
    return false;
}

FileSystemHandler* HandlerChain::ExistingMember(FileEntryData& entry)
{
    // Searched anew on each call, with nothing cached, so the answer follows files that appear or
    // vanish between two queries.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags)
{
    // A member that fails to open the entry passes it on, so a file absent from the last added
    // member can still be opened by an earlier one.
    return Any([&](FileSystemHandler* handler) { return handler->Open(entry, mode, flags); });
}

uint64_t HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* member = ExistingMember(entry);
    // 0 stands for both an empty file and a file no member has; Exists tells them apart.
    return member != nullptr ? member->Size(entry) : 0;
}

bool HandlerChain::HandlesPath(const char* path)
{
    return Any([&](FileSystemHandler* handler) { return handler->HandlesPath(path); });
}

core::string HandlerChain::ToAbsolute(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string absolute = m_Handlers[i]->ToAbsolute(path);
        // An unchanged path counts as "no answer" and the next member is asked. A path that every
        // member leaves alone is returned as it came.
        if (absolute != path)
            return absolute;
    }
    return core::string(path);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return Any([&](FileSystemHandler* handler) { return handler->IsAbsolute(path); });
}

void HandlerChain::ResolveEntry(FileEntryData& entry)
{
    // Binds to the chain rather than to a member, which leaves the choice of member to each later
    // operation.
    entry.Bind(this);
}

bool HandlerChain::GetParentPath(const char* path, core::string& parent)
{
    return Any([&](FileSystemHandler* handler) { return handler->GetParentPath(path, parent); });
}

const char* HandlerChain::GetLastPathComponent(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // Null means this member has no answer; the first non-null component wins.
        if (const char* component = m_Handlers[i]->GetLastPathComponent(path))
            return component;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntryData& entry)
{
    FileSystemHandler* member = ExistingMember(entry);
    return member != nullptr && member->IsDirectory(entry);
}

bool HandlerChain::IsAttribute4Set(FileEntryData& entry)
{
    FileSystemHandler* member = ExistingMember(entry);
    return member != nullptr && member->IsAttribute4Set(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* member = ExistingMember(entry);
    return member != nullptr && member->IsSymLink(entry);
}

FileTimeStamp HandlerChain::GetModificationTime(FileEntryData& entry)
{
    FileSystemHandler* member = ExistingMember(entry);
    return member != nullptr ? member->GetModificationTime(entry) : FileTimeStamp();
}

bool HandlerChain::IsLocked(FileEntryData& entry)
{
    // Unlike the property queries above, this does not look for the member that has the file: a
    // lock reported by any member is enough.
    return Any([&](FileSystemHandler* handler) { return handler->IsLocked(entry); });
}

bool HandlerChain::ReservedQuery(FileEntryData& entry, uint64_t value)
{
    return Any([&](FileSystemHandler* handler) { return handler->ReservedQuery(entry, value); });
}

bool HandlerChain::SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    return Any([&](FileSystemHandler* handler) { return handler->SetAttributes(entry, mask, value); });
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    return Any([&](FileSystemHandler* handler) { return handler->CreateAsFile(entry); });
}

bool HandlerChain::CreateAsDirectory(FileEntryData& entry)
{
    return Any([&](FileSystemHandler* handler) { return handler->CreateAsDirectory(entry); });
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    // Stops at the first member that deletes. A file of the same path in an earlier added member
    // stays, and Exists can then still answer true.
    return Any([&](FileSystemHandler* handler) { return handler->Delete(entry, recursive); });
}

bool HandlerChain::Canonicalize(FileEntryData& entry, FileEntryData& out)
{
    return Any([&](FileSystemHandler* handler) { return handler->Canonicalize(entry, out); });
}

bool HandlerChain::Lock(FileEntryData& entry, uint32_t mode)
{
    return Any([&](FileSystemHandler* handler) { return handler->Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    // Both entries go to the same member in each attempt; the chain itself carries no data from
    // one member to another.
    return Any([&](FileSystemHandler* handler) { return handler->Copy(from, to); });
}

bool HandlerChain::Move(FileEntryData& from, FileEntryData& to)
{
    return Any([&](FileSystemHandler* handler) { return handler->Move(from, to); });
}

FileEntryIdentity HandlerChain::GetEntryIdentity(FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        const FileEntryIdentity identity = m_Handlers[i]->GetEntryIdentity(entry);
        // Four zero words mean "no identity"; a single non-zero word is enough to accept the
        // member's answer.
        if (identity.words[0] != 0 || identity.words[1] != 0 || identity.words[2] != 0 || identity.words[3] != 0)
            return identity;
    }
    return FileEntryIdentity{};
}

bool HandlerChain::ExistsOnDisk(FileEntryData& entry, bool flag)
{
    return Any([&](FileSystemHandler* handler) { return handler->ExistsOnDisk(entry, flag); });
}

bool HandlerChain::Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t* passThrough, uint32_t flags)
{
    bool listed = false;
    // The call stands left of the || so that it runs for every member. The other way round, the
    // first success would skip the rest and their names would be lacking.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        listed = m_Handlers[i]->Enumerate(entry, listing, recursive, passThrough, flags) || listed;
    return listed;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return Any([&](FileSystemHandler* handler) { return handler->Exists(entry); });
}
