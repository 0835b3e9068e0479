#pragma once

// The engine's binding groups, one registration function each (see InternalCallRegistry.h). Adding a
// group: declare its calls in <Group>Bindings.h, register them in <Group>Bindings.cpp, add one line
// here. An explicit list keeps every group in the link; static registrars would be dropped from it. A
// test scans the groups' sources for a registration function missing here.
#define TAVIX_INTERNAL_CALL_GROUPS(X) \
    X(Debug)                          \
    X(Time)                           \
    X(ValueWrapper)                   \
    X(ImmediateGui)                   \
    X(Math)                           \
    X(VortanBehaviour)                \
    X(ScriptObject)                   \
    X(Object)                         \
    X(Component)                      \
    X(Transform)                      \
    X(AssetBundle)                    \
    X(Text)                           \
    X(Input)                          \
    X(Application)                    \
    X(PlayerPrefs)                    \
    X(RenderTexture)                  \
    X(Sprite)                         \
    X(Mesh)                           \
    X(Material)                       \
    X(Texture)                        \
    X(Display)                        \
    X(Notification)                   \
    X(Camera)                         \
    X(Renderer)                       \
    X(Particle)                       \
    X(Graphics)                       \
    X(Canvas)                         \
    X(Physics)                        \
    X(Physics2D)                      \
    X(Animation)                      \
    X(Playable)                       \
    X(Audio)                          \
    X(GameCenter)                     \
    X(Network)                        \
    X(Analytics)

#define TAVIX_DECLARE_INTERNAL_CALL_GROUP(Group) void Register##Group##Bindings();
TAVIX_INTERNAL_CALL_GROUPS(TAVIX_DECLARE_INTERNAL_CALL_GROUP)
#undef TAVIX_DECLARE_INTERNAL_CALL_GROUP

inline void RegisterEngineInternalCallGroups()
{
#define TAVIX_CALL_INTERNAL_CALL_GROUP(Group) Register##Group##Bindings();
    TAVIX_INTERNAL_CALL_GROUPS(TAVIX_CALL_INTERNAL_CALL_GROUP)
#undef TAVIX_CALL_INTERNAL_CALL_GROUP
}
