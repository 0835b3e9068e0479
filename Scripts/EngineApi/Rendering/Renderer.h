#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/GameObject.h"

// The components that draw (Renderer and its subclasses), Light, the particle system's emit entry,
// and the static fog and colour-space settings. Every member is an engine call or a by-value wrapper
// around one.
namespace TavixEngine
{
class Material;
class Mesh;

class Renderer : public Component
{
    VORTAN_CLASS(Renderer, Component)

public:
    void set_enabled(bool value);
    // Deprecated in favour of the shadow-casting mode: true for any mode but off.
    bool get_castShadows();
    void set_castShadows(bool value);
    bool get_receiveShadows();
    void set_receiveShadows(bool value);
    // Reading makes the renderer's own copy of material 0.
    Material* get_material();
    void set_material(Material* value);
    Material* get_sharedMaterial();
    System::ArrayOf<Material*>* get_materials();
    System::ArrayOf<Material*>* get_sharedMaterials();
    // NullReferenceException "material array is null" for null.
    void set_sharedMaterials(System::ArrayOf<Material*>* value);
    // Deprecated in favour of the light-probe usage: true for any usage but off.
    bool get_useLightProbes();
    void set_useLightProbes(bool value);
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();
};

// Draws the mesh of its object's mesh filter; a type scripts name when they build objects.
class MeshRenderer : public Renderer
{
    VORTAN_CLASS(MeshRenderer, Renderer)
};

class SkinnedMeshRenderer : public Renderer
{
    VORTAN_CLASS(SkinnedMeshRenderer, Renderer)

public:
    Mesh* get_sharedMesh();
    void BakeMesh(Mesh* mesh);
};

class LineRenderer : public Renderer
{
    VORTAN_CLASS(LineRenderer, Renderer)

public:
    void set_numPositions(int32_t value);
    // Deprecated: numPositions.
    void SetVertexCount(int32_t count) { set_numPositions(count); }
    void SetPosition(int32_t index, Vector3 position);
    void set_useWorldSpace(bool value);
};

class TrailRenderer : public Renderer
{
    VORTAN_CLASS(TrailRenderer, Renderer)

public:
    void set_time(float value);
    void set_startWidth(float value);
};

class Light : public Behaviour
{
    VORTAN_CLASS(Light, Behaviour)

public:
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
};

class ParticleSystem : public Component
{
    VORTAN_CLASS(ParticleSystem, Component)

public:
    class ObjectPredicate : public System::MulticastDelegate
    {
        VORTAN_CLASS(ObjectPredicate, System::MulticastDelegate)

    public:
        bool Invoke(System::Object* value) { return VortanDelegateCall<bool, System::Object*>(this, value); }
    };

    // Makes count particles at once from the emitter's current pose; a stopped system plays until they die.
    void Emit(int32_t count);
};

class RenderSettings : public System::Object
{
    VORTAN_CLASS(RenderSettings, System::Object)

public:
    static int32_t get_fogMode();
    static float get_fogDensity();
    static float get_fogStartDistance();
    static float get_fogEndDistance();
};

class QualitySettings : public System::Object
{
    VORTAN_CLASS(QualitySettings, System::Object)

public:
    // The player's colour space: 1 linear.
    static int32_t get_activeColorSpace();
};
} // namespace TavixEngine
