/*
 * Collects a scene in memory and prints it as one JSON text. Objects, transforms, components and
 * assets draw their ids from one counter, so an id names a single entry of the file and a
 * reference can stand before or after that entry. Add comes first for a node, since components are
 * hung on the object id it returns and children on its transform id. Text only reads what was
 * collected.
 */
#include "Tools/LevelTool/SceneWriter.h"

namespace
{
constexpr const char* kScriptsFile = "globalgamemanagers.assets";
}

SceneWriter::Node SceneWriter::Add(const std::string& name, int parent, const Placement& at, int layer, int tag, bool active,
                                   const std::string& rectFields)
{
    // Braced initializers run left to right, so the object takes the lower id and the transform
    // the next: the first node of a new writer gets 1 and 2. Counting from 1 leaves 0 free to mean
    // no parent.
    Node node{m_NextId++, m_NextId++};
    // The transform goes in as the first component; Text relies on that when it takes
    // components.front().
    m_GameObjects[node.object] = {name, layer, tag, active, {node.transform}};
    TransformEntry entry;
    entry.object = node.object;
    entry.parent = parent;
    entry.at = at;
    // A node is a rect when it brings rect fields or when its parent is one, so the kind passes
    // down the tree. The parent is looked at only now, so it has to be added before its children.
    entry.rect = !rectFields.empty() || (parent != 0 && m_Transforms.count(parent) && m_Transforms[parent].rect);
    entry.rectFields = rectFields;
    m_Transforms[node.transform] = entry;
    if (parent != 0)
        m_Transforms[parent].children.push_back(node.transform);
    m_Order.push_back(node.object);
    return node;
}

int SceneWriter::AddComponent(const Node& node, const std::string& className, const std::string& fields)
{
    const int id = m_NextId++;
    m_GameObjects[node.object].components.push_back(id);
    // The reference back to the object leads the text, so callers pass just their own members,
    // without a leading comma.
    std::string all = "\"m_GameObject\": " + Ref(node.object);
    if (!fields.empty())
        all += ", " + fields;
    m_Components.push_back({id, className, "", all});
    return id;
}

int SceneWriter::AddBehaviour(const Node& node, int script, const std::string& fields)
{
    // The script id counts in the other file's numbering, not in m_NextId, so the reference has to
    // name that file.
    std::string all = "\"m_Enabled\": 1, \"m_Script\": " + Ref(script, kScriptsFile);
    if (!fields.empty())
        all += ", " + fields;
    return AddComponent(node, "VortanBehaviour", all);
}

int SceneWriter::AddAsset(const std::string& className, const std::string& fields, const std::string& members)
{
    const int id = m_NextId++;
    m_Assets.push_back({id, className, members, fields});
    return id;
}

int SceneWriter::AddAssetOnce(const std::string& className, const std::string& fields, const std::string& members)
{
    // The line breaks keep the parts apart: "ab" with "c" and "a" with "bc" make different keys.
    // Keys compare as text, so the same fields in another order make a second asset.
    const std::string key = className + '\n' + fields + '\n' + members;
    const auto found = m_AssetsOnce.find(key);
    return found != m_AssetsOnce.end() ? found->second : m_AssetsOnce[key] = AddAsset(className, fields, members);
}

std::string SceneWriter::Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '\n')
        {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string SceneWriter::Text() const
{
    std::vector<std::string> lines;
    // Members land beside "fields" and the fields inside it; an empty part is left out with its
    // comma.
    auto line = [&](int id, const std::string& className, const std::string& members, const std::string& fields) {
        std::string text = "    {\"id\": " + std::to_string(id) + ", \"class\": " + Quoted(className);
        if (!members.empty())
            text += ", " + members;
        if (!fields.empty())
            text += ", \"fields\": {" + fields + "}";
        lines.push_back(text + "}");
    };
    for (const Object& asset : m_Assets)
        line(asset.id, asset.className, asset.members, asset.fields);
    for (int objectId : m_Order)
    {
        const GameObjectEntry& object = m_GameObjects.at(objectId);
        std::string components;
        for (int c : object.components)
            components += std::string(components.empty() ? "" : ", ") + "{\"component\": " + Ref(c) + "}";
        std::string fields = "\"m_Component\": [" + components + "], \"m_Name\": " + Quoted(object.name) +
                             ", \"m_IsActive\": " + (object.active ? "true" : "false");
        if (object.layer != 0)
            fields += ", \"m_Layer\": " + std::to_string(object.layer);
        if (object.tag != 0)
            fields += ", \"m_Tag\": " + std::to_string(object.tag);
        line(objectId, "GameObject", "", fields);
        const int transformId = object.components.front();
        const TransformEntry& t = m_Transforms.at(transformId);
        std::string tf = "\"m_GameObject\": " + Ref(objectId);
        if (t.parent != 0)
            tf += ", \"m_Father\": " + Ref(t.parent);
        if (!t.children.empty())
        {
            std::string children;
            for (int child : t.children)
                children += std::string(children.empty() ? "" : ", ") + Ref(child);
            tf += ", \"m_Children\": [" + children + "]";
        }
        tf += ", \"m_LocalPosition\": " + Vector(t.at.position);
        tf += ", \"m_LocalRotation\": {\"x\": " + Number(t.at.rotation[0]) + ", \"y\": " + Number(t.at.rotation[1]) +
              ", \"z\": " + Number(t.at.rotation[2]) + ", \"w\": " + Number(t.at.rotation[3]) + "}";
        tf += ", \"m_LocalScale\": " + Vector(t.at.scale);
        if (!t.rectFields.empty())
            tf += ", " + t.rectFields;
        line(transformId, t.rect ? "RectTransform" : "Transform", "", tf);
    }
    for (const Object& c : m_Components)
        line(c.id, c.className, c.members, c.fields);
    std::string text = "{\n  \"objects\": [\n";
    // JSON allows no comma after the last entry, so that one gets just the line break.
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    return text + "  ]\n}\n";
}
