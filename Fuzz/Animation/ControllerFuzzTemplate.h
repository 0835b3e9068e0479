#pragma once

#include <cstdint>
#include <vector>

#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Animation/ControllerConstantFixtures.h"

// The full test controller in its stored form and its type tree: the template the controller
// targets edit and the source of their seeds.
inline void MakeControllerFuzzTemplate(std::vector<uint8_t>& stored, TypeTree*& tree)
{
    gaitmor::RegisterControllerConstantFieldRenames();
    AnimatorController* source = NewObject<AnimatorController>();
    controller_test::FillController(*source);
    const dynamic_array<uint8_t> bytes = FuzzWriteStoredForm(*source);
    stored.assign(bytes.begin(), bytes.end());
    tree = new TypeTree(MemoryLabel::TypeTree);
    FuzzBuildTypeTree(*source, *tree);
    DestroyAndFreeObject(source);
}
