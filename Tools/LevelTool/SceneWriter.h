#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Writes a scene source in the content builder's form ({"objects": [...]}): game objects with their
// transforms (parent and children kept in step), components with their fields as JSON text, and
// references between them by id.
struct SceneNode
{
    int object = 0;
    int transform = 0;
};

// A transform's local position, rotation (x, y, z, w) and scale.
struct ScenePlacement
{
    std::array<double, 3> position{0, 0, 0};
    std::array<double, 4> rotation{0, 0, 0, 1};
    std::array<double, 3> scale{1, 1, 1};
};

class SceneWriter
{
public:
    using Vec3 = std::array<double, 3>;

    using Node = SceneNode;
    using Placement = ScenePlacement;

    // A game object under a parent transform (0: the scene root). UI objects get a rect transform
    // whose own fields (anchors, size) are appended to its JSON.
    Node Add(const std::string& name, int parent, const Placement& at = {}, int layer = 0, int tag = 0, bool active = true,
             const std::string& rectFields = "");
    // A component of the node's object with its fields (JSON members, without braces); its id.
    int AddComponent(const Node& node, const std::string& className, const std::string& fields = "");
    // A script behaviour of the node's object: the script's id in "globalgamemanagers.assets".
    int AddBehaviour(const Node& node, int script, const std::string& fields = "");
    // An object of its own (an asset), with members beside "fields" (such as "primitive").
    int AddAsset(const std::string& className, const std::string& fields, const std::string& members = "");
    // The same, written once however often it is asked for: the first one's id for the same text.
    int AddAssetOnce(const std::string& className, const std::string& fields, const std::string& members = "");

    std::string Text() const;

    static std::string Ref(int id) { return "{\"ref\": " + std::to_string(id) + "}"; }
    static std::string Ref(int id, const char* file) { return "{\"ref\": " + std::to_string(id) + ", \"file\": \"" + file + "\"}"; }
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", v);
        return text;
    }
    static std::string Vector(const Vec3& v) { return "{\"x\": " + Number(v[0]) + ", \"y\": " + Number(v[1]) + ", \"z\": " + Number(v[2]) + "}"; }
    static std::string Colour(float r, float g, float b, float a = 1)
    {
        return "{\"r\": " + Number(r) + ", \"g\": " + Number(g) + ", \"b\": " + Number(b) + ", \"a\": " + Number(a) + "}";
    }
    static std::string Quoted(const std::string& text);

private:
    struct Object
    {
        int id = 0;
        std::string className;
        std::string members; // beside "fields"
        std::string fields;
    };
    struct GameObjectEntry
    {
        std::string name;
        int layer = 0;
        int tag = 0;
        bool active = true;
        std::vector<int> components;
    };
    struct TransformEntry
    {
        int object = 0;
        int parent = 0;
        bool rect = false;
        Placement at;
        std::string rectFields;
        std::vector<int> children;
    };

    int m_NextId = 1;
    std::vector<Object> m_Assets;
    std::map<std::string, int> m_AssetsOnce; // by their text
    std::vector<Object> m_Components;
    std::map<int, GameObjectEntry> m_GameObjects;
    std::map<int, TransformEntry> m_Transforms;
    std::vector<int> m_Order; // game objects in the order added
};
