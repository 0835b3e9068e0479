// Transform: finding transforms by path and building relative paths.
#include <cstring>

#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Deeper nesting gives null instead of running out of stack.
constexpr int kMaxPathNesting = 2000;
// Counts the FindDescendantByPath calls now on the stack, including those reached again through
// FindRootTransformByPath.
int g_PathNesting = 0;

// The destructor does the counting down, so each early return in the search restores the count.
struct PathNestingScope
{
    PathNestingScope() { ++g_PathNesting; }
    ~PathNestingScope() { --g_PathNesting; }
    PathNestingScope(const PathNestingScope&) = delete;
    PathNestingScope& operator=(const PathNestingScope&) = delete;
    bool TooDeep() const { return g_PathNesting > kMaxPathNesting; }
};

// The rest of the path after a segment that ends at end ("" when the segment ends the path).
const char* AfterSegment(const char* end)
{
    // For "a/b" the rest after "a" is "b"; for "a" and for "a/" it is "", which callers take as
    // the end of the path.
    return *end == '/' ? end + 1 : end;
}

Transform* FindInActiveList(const GameObjectListNode& head, const char* path, bool absolute)
{
    // The list is a ring through its head, so the walk ends on coming back to it; the null test
    // covers a head with no links.
    for (const GameObjectListNode* node = head.next; node != nullptr && node != &head; node = node->next)
    {
        const GameObject* gameObject = node->owner;
        const char* name = gameObject->GetName();
        const size_t length = std::strlen(name);
        // The name must be a whole segment: "Cam" does not start "Camera/x".
        if (std::strncmp(path, name, length) != 0 || (path[length] != '\0' && path[length] != '/'))
            continue;
        Transform* transform = gameObject->FindTransform();
        if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
            continue;
        const char* rest = AfterSegment(path + length);
        // Only the first step below the match is limited to active children, since deeper calls
        // pass false. If the rest isn't found here, the loop tries the next object with the same
        // name.
        Transform* found = *rest == '\0' ? transform : transform->FindDescendantByPath(rest, true);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
} // namespace

Transform* Transform::FindDescendantByPath(const char* path, bool activeOnly)
{
    const PathNestingScope scope;
    if (scope.TooDeep() || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return this;
    // A leading slash restarts the search at the scene roots, whatever transform it was called on.
    if (*path == '/')
        return FindRootTransformByPath(path);

    const char* end = std::strchr(path, '/');
    if (end == nullptr)
        end = path + std::strlen(path);
    const size_t length = static_cast<size_t>(end - path);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        // ".." at a root gives null, with or without more path after it.
        if (*end == '\0' || m_Father == nullptr)
            return m_Father;
        return m_Father->FindDescendantByPath(end + 1, false);
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        const GameObject* gameObject = child->GetGameObjectPtr();
        if (activeOnly && (gameObject == nullptr || !gameObject->IsActiveInHierarchy()))
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (*end == '\0')
            return child;
        // Siblings may share a name. For "a/b" with two children named "a", a first one without
        // "b" doesn't end the search; the second is tried too.
        if (Transform* found = child->FindDescendantByPath(end + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindRootTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // "/A/B" accepts only a parentless A, while "A/B" may start at any listed object named A. A
    // lone "/" finds nothing.
    const bool absolute = *path == '/';
    if (absolute)
        ++path;
    const ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (*path == '\0' || lists == nullptr)
        return nullptr;
    // Tagged objects are searched first, so they win over untagged ones of the same name.
    if (Transform* found = FindInActiveList(lists->tagged, path, absolute))
        return found;
    return FindInActiveList(lists->untagged, path, absolute);
}

core::string Transform::BuildRelativePath(const Transform* ancestor) const
{
    dynamic_array<const Transform*> chain(MemoryLabel::TempAlloc);
    for (const Transform* t = this; t != nullptr && t != ancestor; t = t->m_Father)
        chain.push_back(t);
    core::string path;
    // The chain runs from this transform upward and is read backwards: C under B under the
    // ancestor is stored as [C, B] and gives "B/C". If ancestor is this transform the path is
    // empty; if it is null or not above this one, the path starts at the root.
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetName();
        if (i != 0)
            path += "/";
    }
    return path;
}
