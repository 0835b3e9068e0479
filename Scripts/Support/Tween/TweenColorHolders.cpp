/*
 * Reads and writes an object's colour through the first live component that carries one. Read and
 * Write probe the same types in the same order, so a colour that was read can be written back to
 * the same place; a type added to one chain has to be added to the other at the same position.
 */
#include "Scripts/Support/Tween/TweenColorHolders.h"

#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"

using TavixEngine::Color;
using TavixEngine::GameObject;


bool Support::ColourHolders::Read(GameObject* object, Color& colour)
{
    // A destroyed component falls through to the next type. A live text or renderer without a
    // material raises instead of falling through.
    if (auto* texture = object->GetComponentOfType<TavixEngine::GUITexture>(); TavixEngine::Object::IsAlive(texture))
        colour = texture->get_color();
    else if (auto* text = object->GetComponentOfType<TavixEngine::GUIText>(); TavixEngine::Object::IsAlive(text))
        colour = VortanNotNull(text->get_material())->GetMainColor();
    else if (auto* renderer = object->GetComponentOfType<TavixEngine::Renderer>(); TavixEngine::Object::IsAlive(renderer))
        colour = VortanNotNull(renderer->get_material())->GetMainColor();
    else if (auto* light = object->GetComponentOfType<TavixEngine::Light>(); TavixEngine::Object::IsAlive(light))
        colour = light->get_color();
    else
        return false;
    return true;
}

void Support::ColourHolders::Write(GameObject* object, Color colour)
{
    // Only the first holder is written: on an object with both a renderer and a light, the light
    // keeps its colour.
    if (auto* texture = object->GetComponentOfType<TavixEngine::GUITexture>(); TavixEngine::Object::IsAlive(texture))
        texture->set_color(colour);
    else if (auto* text = object->GetComponentOfType<TavixEngine::GUIText>(); TavixEngine::Object::IsAlive(text))
        VortanNotNull(text->get_material())->SetMainColor(colour);
    else if (auto* renderer = object->GetComponentOfType<TavixEngine::Renderer>(); TavixEngine::Object::IsAlive(renderer))
        VortanNotNull(renderer->get_material())->SetMainColor(colour);
    else if (auto* light = object->GetComponentOfType<TavixEngine::Light>(); TavixEngine::Object::IsAlive(light))
        light->set_color(colour);
}
