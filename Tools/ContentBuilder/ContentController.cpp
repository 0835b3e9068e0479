/*
 * Turns a JSON description of an animator controller into the binary constant the controller
 * holds. DescriptionReader first checks the JSON and fills plain structs, in which names are
 * already ids or indices; ConstantBuilder then copies these, record by record, into memory from
 * the controller's allocator. The reading runs in passes, because transitions, synced layers and
 * motions refer to things by name that must be known by then. Names that become ids are also kept
 * in a text table, which goes to the controller with the list of clips. A description that fails
 * to read leaves the controller as it was.
 */
#include "Tools/ContentBuilder/ContentController.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/MeasuringAllocator.h"
#include "Runtime/Foundation/Hash/Crc32.h"

namespace
{
using namespace gaitmor;

// A transition to an entry or exit node encodes the node's selector index from here.
constexpr uint32_t kSelectorDestinationBase = 30000;
// The two selector codes are also the positions in Machine::selectors. Added to the base they make
// a destination, so exit is 30000 + 1 = 30001.
constexpr uint32_t kEntrySelector = 0;
constexpr uint32_t kExitSelector = 1;
// Marks a state that has no motion in one motion set.
constexpr int32_t kNoBlendTree = -1;
constexpr const char* kPathSeparator = ".";
constexpr const char* kTransitionArrow = " -> ";
constexpr const char* kAnyStateName = "AnyState";
constexpr const char* kExitName = "exit";

struct NamedCode
{
    const char* name;
    uint32_t code;
};

// In these tables the text is what the JSON may say and the number is what goes into the constant.
// Code takes its list of allowed words for an error from the same table.
constexpr NamedCode kParameterTypes[] = {{"float", kFloatType}, {"int", kIntType}, {"bool", kBoolType}, {"trigger", kTriggerType}};
constexpr NamedCode kBlendingModes[] = {{"override", 0}, {"additive", 1}};
constexpr NamedCode kBlendTypes[] = {
    {"1D", 0}, {"simpleDirectional2D", 1}, {"freeformDirectional2D", 2}, {"freeformCartesian2D", 3}, {"direct", 4}};
constexpr uint32_t kDirectBlendType = 4;
constexpr uint32_t k1DBlendType = 0;
constexpr NamedCode kInterruptionSources[] = {
    {"none", 0}, {"source", 1}, {"destination", 2}, {"sourceThenDestination", 3}, {"destinationThenSource", 4}};

// Condition modes and the parameter types each may test.
struct ConditionMode
{
    const char* name;
    uint32_t code;
    bool bools;   // bool and trigger parameters
    bool numbers; // float parameters
    bool ints;
};
// A float parameter can be tested with greater and less only, an int also with equals and
// notEqual, a bool or trigger just with if and ifNot.
constexpr ConditionMode kConditionModes[] = {{"if", 1, true, false, false},     {"ifNot", 2, true, false, false},
                                             {"greater", 3, false, true, true}, {"less", 4, false, true, true},
                                             {"equals", 6, false, false, true}, {"notEqual", 7, false, false, true}};

// Hashes the bytes only, without a terminator, and does not touch the text table; Identify also
// records the text.
uint32_t NameID(const std::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// ---- the description, every name already turned into its id or index ----

struct Parameter
{
    std::string name;
    uint32_t type = kFloatType;
    // One of the three values is used, the one that fits type; a trigger uses boolValue.
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
};

struct Condition
{
    uint32_t mode = ConditionConstant::kDefaultMode;
    uint32_t eventID = 0;
    float threshold = 0.0f;
};

struct Transition
{
    std::vector<Condition> conditions;
    // A state's index in its machine, or kSelectorDestinationBase plus a selector code.
    uint32_t destination = 0;
    uint32_t fullPathID = 0;
    uint32_t userID = 0;
    float duration = 0.0f;
    float offset = 0.0f;
    float exitTime = TransitionConstant::kDefaultExitTime;
    bool hasExitTime = false;
    bool fixedDuration = false;
    uint32_t interruptionSource = 0;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
};

// A leaf or a blend node in one struct. clip tells them apart: a leaf holds an index into
// Description::clips, a blend node keeps kNoClip. Of thresholds, positions and directEventIDs,
// only the one that fits the blend type is filled.
struct Node
{
    uint32_t blendType = 0;
    uint32_t eventID = kNoBlendEvent;
    uint32_t eventYID = kNoBlendEvent;
    // Positions in the same Tree vector, not counted from this node.
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    std::vector<Vector2f> positions;
    std::vector<float> magnitudes;
    std::vector<Vector2f> pairVectors;
    std::vector<float> pairAverageMagnitudeInverses;
    std::vector<std::vector<uint32_t>> neighbours;
    std::vector<uint32_t> directEventIDs;
    bool normalizedBlendValues = false;
    uint32_t clip = kNoClip;
    float duration = 0.0f; // a leaf's duration scale
    float cycleOffset = 0.0f;
    bool mirror = false;
};

using Tree = std::vector<Node>;

struct State
{
    std::string name;
    // Points into the caller's document, so that later passes can come back to the state's
    // transitions and motion. The document must outlive the reading.
    const JsonValue* json = nullptr;
    std::vector<Transition> transitions;
    // Maps a motion set to a position in trees. A state with a motion in set 0 and none in set 1
    // has the indices 0 and -1.
    std::vector<int32_t> treeIndices; // one per motion set
    std::vector<Tree> trees;
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t tagID = 0;
    uint32_t speedParamID = 0;
    uint32_t mirrorParamID = 0;
    uint32_t cycleOffsetParamID = 0;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool ikOnFeet = true;
    bool writeDefaultValues = true;
    bool loop = false;
    bool mirror = false;
};

// A selector keeps no timing, just where to go and when.
struct SelectorTransition
{
    uint32_t destination = 0;
    std::vector<Condition> conditions;
};

// Its transitions end with an unconditional one to the default state when the machine has states.
struct Selector
{
    std::vector<SelectorTransition> transitions;
    uint32_t fullPathID = 0;
    bool isEntry = false;
};

struct Machine
{
    std::vector<State> states;
    std::vector<Transition> anyStateTransitions;
    Selector selectors[2];
    uint32_t defaultState = 0;
    // Starts at 1 for the layer that owns the machine; each layer synced to it adds one.
    uint32_t motionSetCount = 1;
};

struct Layer
{
    std::string name;
    uint32_t machineIndex = 0;
    uint32_t motionSetIndex = 0;
    std::vector<SkeletonMaskElement> mask;
    uint32_t binding = 0;
    int32_t blendingMode = 0;
    float weight = 0.0f;
    bool ikPass = true;
    bool syncedLayerAffectsTiming = false;
    // False for a synced layer, whose machineIndex points at the machine of another layer.
    bool ownsMachine = false;
};

struct Description
{
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    std::vector<Machine> machines;
    // Id to text for every name hashed through Identify.
    std::map<uint32_t, core::string> texts;
    std::vector<int32_t> clips; // instance ids in order of first use
};

// ---- reading the description ----

class DescriptionReader
{
public:
    // Keeps references only, so the callbacks and the error string must outlive the reader.
    DescriptionReader(const ContentReferenceResolver& resolve, const ContentObjectLookup& objectOf, std::string& error)
        : m_Resolve(resolve), m_ObjectOf(objectOf), m_Error(error)
    {
    }

    bool Read(const JsonValue& json, Description& description)
    {
        // Set first, as Identify and the finders work on it.
        m_Description = &description;
        if (!json.IsObject())
            return Fail("controller", "must be an object");
        const JsonValue* parameters = nullptr;
        const JsonValue* layers = nullptr;
        if (!List(json, "parameters", "controller", parameters) || !List(json, "layers", "controller", layers))
            return false;
        // Parameters come before layers, because states, transitions and blend trees look them up
        // by name and fail on one that is not there yet.
        if (parameters != nullptr)
        {
            for (const JsonValue& item : parameters->GetArray())
            {
                if (!ReadParameter(item, "controller parameter " + std::to_string(description.parameters.size())))
                    return false;
            }
        }
        if (layers == nullptr)
            return true;
        // Own state machines first, so that a synced layer may follow or precede its source in the list.
        for (const JsonValue& item : layers->GetArray())
        {
            // This pass takes the names alone. It gives layers its final size, so references to
            // its elements stay valid in the passes below, and makes the positions match those in
            // the JSON, on which the running index relies.
            const std::string where = "controller layer " + std::to_string(description.layers.size());
            if (!item.IsObject())
                return Fail(where, "must be an object");
            Layer layer;
            if (!Text(item, "name", where, layer.name, true))
                return false;
            description.layers.push_back(layer);
        }
        size_t index = 0;
        for (const JsonValue& item : layers->GetArray())
        {
            // Layers with a machine of their own are read here; a synced layer needs its source's
            // machineIndex, which exists only after this loop.
            if (!item.HasMember("syncedLayer") && !ReadLayer(item, description.layers[index]))
                return false;
            ++index;
        }
        index = 0;
        for (const JsonValue& item : layers->GetArray())
        {
            if (item.HasMember("syncedLayer") && !ReadSyncedLayer(item, description.layers[index]))
                return false;
            ++index;
        }
        // Every synced layer has taken its motion set by now. A machine with one owner and two
        // synced layers has 3 sets, so each state starts with -1, -1, -1.
        for (Machine& machine : description.machines)
        {
            for (State& state : machine.states)
                state.treeIndices.resize(machine.motionSetCount, kNoBlendTree);
        }
        // The motions of each layer's own state machine and the synced layers' motions, now that every
        // machine knows its motion-set count.
        index = 0;
        for (const JsonValue& item : layers->GetArray())
        {
            if (!ReadLayerMotions(item, description.layers[index]))
                return false;
            ++index;
        }
        return true;
    }

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& where, const std::string& what)
    {
        m_Error = where + ": " + what;
        return false;
    }

    bool WrongKind(const std::string& where, const char* name, const char* kind)
    {
        return Fail(where, std::string("\"") + name + "\" must be " + kind);
    }

    // Null means absent, which lets the readers below tell a missing member from one of the wrong
    // kind.
    const JsonValue* Member(const JsonValue& object, const char* name)
    {
        const auto member = object.FindMember(name);
        return member == object.MemberEnd() ? nullptr : &member->value;
    }

    // A missing member is no error and leaves value alone, so the initial values in the structs
    // act as the defaults. Bool, Code, ParameterID and, unless the member is required, Text work
    // the same way.
    bool Float(const JsonValue& object, const char* name, const std::string& where, float& value)
    {
        const JsonValue* json = Member(object, name);
        if (json == nullptr)
            return true;
        if (!json->IsNumber())
            return WrongKind(where, name, "a number");
        value = json->GetFloat();
        return true;
    }

    bool Bool(const JsonValue& object, const char* name, const std::string& where, bool& value)
    {
        const JsonValue* json = Member(object, name);
        if (json == nullptr)
            return true;
        if (!json->IsBool())
            return WrongKind(where, name, "true or false");
        value = json->GetBool();
        return true;
    }

    bool Text(const JsonValue& object, const char* name, const std::string& where, std::string& value, bool required = false)
    {
        const JsonValue* json = Member(object, name);
        if (json == nullptr)
            return !required || Fail(where, std::string("\"") + name + "\" is missing");
        if (!json->IsString())
            return WrongKind(where, name, "a text");
        value = json->GetString();
        return true;
    }

    // list is null after a true return when the member is absent, so callers must test it before
    // use.
    bool List(const JsonValue& object, const char* name, const std::string& where, const JsonValue*& list)
    {
        list = Member(object, name);
        if (list != nullptr && !list->IsArray())
            return WrongKind(where, name, "a list");
        return true;
    }

    template <size_t N>
    bool Code(const JsonValue& object, const char* name, const std::string& where, const NamedCode (&codes)[N], uint32_t& value)
    {
        // Must come before the table search: without it an absent member would leave text empty
        // and fail as an unknown word.
        if (!object.HasMember(name))
            return true;
        std::string text;
        if (!Text(object, name, where, text))
            return false;
        for (const NamedCode& code : codes)
        {
            if (text == code.name)
            {
                value = code.code;
                return true;
            }
        }
        // Only the error path gets here: the allowed words are joined in table order, for example
        // "float, int, bool, trigger".
        std::string known;
        for (const NamedCode& code : codes)
            known += std::string(known.empty() ? "" : ", ") + code.name;
        return Fail(where, std::string("\"") + name + "\" is \"" + text + "\", not one of " + known);
    }

    // The id of a text, which joins the id table (the first text of an id stays).
    uint32_t Identify(const std::string& text)
    {
        const uint32_t id = NameID(text);
        m_Description->texts.emplace(id, core::string(text.c_str()));
        return id;
    }

    // The pointer leads into a vector that grows while parameters are read, so it is not to be
    // kept across ReadParameter.
    const Parameter* FindParameter(const std::string& name) const
    {
        for (const Parameter& parameter : m_Description->parameters)
        {
            if (parameter.name == name)
                return &parameter;
        }
        return nullptr;
    }

    // An optional member naming a parameter: its id, or 0 when absent.
    bool ParameterID(const JsonValue& object, const char* name, const std::string& where, uint32_t& id)
    {
        std::string text;
        if (!Text(object, name, where, text))
            return false;
        // Text has accepted an absent member, and the lookup below would refuse its empty text.
        if (!object.HasMember(name))
            return true;
        if (FindParameter(text) == nullptr)
            return Fail(where, std::string("\"") + name + "\" names no parameter \"" + text + "\"");
        // No Identify needed: ReadParameter has put the name in the table already.
        id = NameID(text);
        return true;
    }

    bool ReadParameter(const JsonValue& item, const std::string& where)
    {
        if (!item.IsObject())
            return Fail(where, "must be an object");
        Parameter parameter;
        if (!Text(item, "name", where, parameter.name, true) || !Code(item, "type", where, kParameterTypes, parameter.type))
            return false;
        // Names must be unique because a name, and the id made from it, is all that states and
        // conditions keep of a parameter.
        if (FindParameter(parameter.name) != nullptr)
            return Fail(where, "a parameter \"" + parameter.name + "\" exists already");
        if (const JsonValue* value = Member(item, "default"))
        {
            // An int takes whole numbers only, so 1.5 fails there but fits a float. A bool and a
            // trigger both need true or false, not 0 or 1.
            const bool fits = parameter.type == kFloatType ? value->IsNumber() : parameter.type == kIntType ? value->IsInt() : value->IsBool();
            if (!fits)
                return WrongKind(where, "default", parameter.type == kFloatType ? "a number" : parameter.type == kIntType ? "a whole number" : "true or false");
            if (parameter.type == kFloatType)
                parameter.floatValue = value->GetFloat();
            else if (parameter.type == kIntType)
                parameter.intValue = value->GetInt();
            else
                parameter.boolValue = value->GetBool();
        }
        Identify(parameter.name);
        m_Description->parameters.push_back(parameter);
        return true;
    }

    const Layer* FindLayer(const std::string& name) const
    {
        for (const Layer& layer : m_Description->layers)
        {
            if (layer.name == name)
                return &layer;
        }
        return nullptr;
    }

    bool ReadLayerFields(const JsonValue& item, Layer& layer, const std::string& where)
    {
        // Code writes an unsigned value while the layer's field is signed, hence the detour.
        uint32_t blending = 0;
        if (!Float(item, "weight", where, layer.weight) || !Code(item, "blending", where, kBlendingModes, blending) ||
            !Bool(item, "ikPass", where, layer.ikPass) || !Bool(item, "syncedLayerAffectsTiming", where, layer.syncedLayerAffectsTiming))
            return false;
        layer.blendingMode = int32_t(blending);
        // layer.name was read in the first pass, for own and synced layers alike.
        layer.binding = Identify(layer.name);
        const JsonValue* mask = nullptr;
        if (!List(item, "mask", where, mask))
            return false;
        if (mask != nullptr)
        {
            for (const JsonValue& entry : mask->GetArray())
            {
                const std::string at = where + " mask " + std::to_string(layer.mask.size());
                if (!entry.IsObject())
                    return Fail(at, "must be an object");
                std::string path;
                SkeletonMaskElement element;
                // Set before Float, which leaves it at 1 when the entry gives no weight.
                element.m_Weight = 1.0f;
                if (!Text(entry, "path", at, path, true) || !Float(entry, "weight", at, element.m_Weight))
                    return false;
                element.m_PathHash = Identify(path);
                layer.mask.push_back(element);
            }
        }
        return true;
    }

    bool ReadLayer(const JsonValue& item, Layer& layer)
    {
        const std::string where = "controller layer \"" + layer.name + "\"";
        if (!ReadLayerFields(item, layer, where))
            return false;
        const JsonValue* json = Member(item, "stateMachine");
        // This branch also serves a layer that has neither member, which is why the message
        // mentions syncedLayer.
        if (json == nullptr || !json->IsObject())
            return Fail(where, "\"stateMachine\" must be an object (or \"syncedLayer\" name another layer)");
        // The index is the size before the machine is added. ReadMachine adds no machine, so the
        // reference from back() holds for the whole call.
        layer.machineIndex = uint32_t(m_Description->machines.size());
        layer.ownsMachine = true;
        m_Description->machines.emplace_back();
        return ReadMachine(*json, layer, m_Description->machines.back(), where + " stateMachine");
    }

    bool ReadSyncedLayer(const JsonValue& item, Layer& layer)
    {
        const std::string where = "controller layer \"" + layer.name + "\"";
        std::string source;
        if (!Text(item, "syncedLayer", where, source) || !ReadLayerFields(item, layer, where))
            return false;
        // found and layer both lie in the layers vector, so comparing addresses detects a layer
        // that names itself.
        const Layer* found = FindLayer(source);
        if (found == nullptr || found == &layer || Member(item, "stateMachine") != nullptr)
            return Fail(where, "\"syncedLayer\" must name another layer with a state machine of its own (and no \"stateMachine\" here)");
        // Chains are refused, so the machineIndex copied below always comes from a layer that
        // ReadLayer has filled.
        if (!found->ownsMachine)
            return Fail(where, "\"syncedLayer\" \"" + source + "\" is itself a synced layer");
        layer.machineIndex = found->machineIndex;
        // The old count is the new set's index: the first synced layer gets 1 and leaves the count
        // at 2, the next gets 2.
        layer.motionSetIndex = m_Description->machines[layer.machineIndex].motionSetCount++;
        return true;
    }

    uint32_t StateIndex(const Machine& machine, const std::string& name) const
    {
        for (size_t i = 0; i < machine.states.size(); ++i)
        {
            if (machine.states[i].name == name)
                return uint32_t(i);
        }
        // kNoClip serves here as "not found"; callers compare with it.
        return kNoClip;
    }

    // Reads the states in two steps: first all names, then their members. A transition can
    // therefore lead to a state further down the list or to its own state.
    bool ReadMachine(const JsonValue& json, const Layer& layer, Machine& machine, const std::string& where)
    {
        const JsonValue* states = nullptr;
        if (!List(json, "states", where, states))
            return false;
        if (states != nullptr)
        {
            for (const JsonValue& item : states->GetArray())
            {
                const std::string at = where + " state " + std::to_string(machine.states.size());
                if (!item.IsObject())
                    return Fail(at, "must be an object");
                State state;
                state.json = &item;
                if (!Text(item, "name", at, state.name, true))
                    return false;
                // Transitions, motions and the default state find a state by name, so a second one
                // of the same name is refused.
                if (StateIndex(machine, state.name) != kNoClip)
                    return Fail(at, "a state \"" + state.name + "\" exists already");
                machine.states.push_back(state);
            }
        }
        // The states vector no longer grows, so the references to its elements stay valid while
        // ReadState fills them.
        for (State& state : machine.states)
        {
            if (!ReadState(*state.json, layer, machine, state, where + " state \"" + state.name + "\""))
                return false;
        }
        std::string defaultState;
        if (!Text(json, "defaultState", where, defaultState))
            return false;
        // Without the member the default stays at index 0, the first state.
        if (json.HasMember("defaultState"))
        {
            machine.defaultState = StateIndex(machine, defaultState);
            if (machine.defaultState == kNoClip)
                return Fail(where, "\"defaultState\" names no state \"" + defaultState + "\"");
        }
        if (!ReadTransitions(json, "anyStateTransitions", kAnyStateName, layer, machine, where, machine.anyStateTransitions))
            return false;
        // Only the destination and the conditions of these transitions are kept; the timing
        // members are checked by ReadTransitions and then dropped.
        for (const uint32_t selector : {kEntrySelector, kExitSelector})
        {
            Selector& target = machine.selectors[selector];
            target.isEntry = selector == kEntrySelector;
            // Both selectors take the id of the layer's name.
            target.fullPathID = Identify(layer.name);
            std::vector<Transition> transitions;
            const char* name = selector == kEntrySelector ? "entryTransitions" : "exitTransitions";
            if (!ReadTransitions(json, name, selector == kEntrySelector ? "Entry" : "Exit", layer, machine, where, transitions))
                return false;
            for (Transition& transition : transitions)
                target.transitions.push_back({transition.destination, std::move(transition.conditions)});
            // Without a condition that holds, a selector falls through to the default state.
            if (!machine.states.empty())
                target.transitions.push_back({machine.defaultState, {}});
        }
        return true;
    }

    bool ReadState(const JsonValue& item, const Layer& layer, Machine& machine, State& state, const std::string& where)
    {
        std::string tag;
        if (!Text(item, "tag", where, tag) || !Float(item, "speed", where, state.speed) ||
            !Float(item, "cycleOffset", where, state.cycleOffset) || !Bool(item, "mirror", where, state.mirror) ||
            !Bool(item, "loop", where, state.loop) || !Bool(item, "ikOnFeet", where, state.ikOnFeet) ||
            !Bool(item, "writeDefaultValues", where, state.writeDefaultValues) ||
            !ParameterID(item, "speedParameter", where, state.speedParamID) ||
            !ParameterID(item, "mirrorParameter", where, state.mirrorParamID) ||
            !ParameterID(item, "cycleOffsetParameter", where, state.cycleOffsetParamID))
            return false;
        state.nameID = Identify(state.name);
        // For a state Idle in a layer Base this is the id of "Base.Idle".
        state.pathID = Identify(layer.name + kPathSeparator + state.name);
        state.tagID = tag.empty() ? 0 : Identify(tag);
        return ReadTransitions(item, "transitions", state.name, layer, machine, where, state.transitions);
    }

    // One reader for state, any-state, entry and exit transitions. source is the text placed
    // before the arrow in the path. All states of the machine must have their names by now, since
    // the targets are looked up here.
    bool ReadTransitions(const JsonValue& object, const char* name, const std::string& source, const Layer& layer, const Machine& machine,
                         const std::string& where, std::vector<Transition>& transitions)
    {
        const JsonValue* list = nullptr;
        if (!List(object, name, where, list))
            return false;
        if (list == nullptr)
            return true;
        for (const JsonValue& item : list->GetArray())
        {
            const std::string at = where + " " + name + " " + std::to_string(transitions.size());
            if (!item.IsObject())
                return Fail(at, "must be an object");
            Transition transition;
            std::string to;
            std::string userName;
            if (!Text(item, "to", at, to, true) || !Text(item, "name", at, userName) || !Float(item, "exitTime", at, transition.exitTime) ||
                !Bool(item, "hasExitTime", at, transition.hasExitTime) || !Float(item, "duration", at, transition.duration) ||
                !Bool(item, "fixedDuration", at, transition.fixedDuration) || !Float(item, "offset", at, transition.offset) ||
                !Code(item, "interruptionSource", at, kInterruptionSources, transition.interruptionSource) ||
                !Bool(item, "orderedInterruption", at, transition.orderedInterruption) ||
                !Bool(item, "canTransitionToSelf", at, transition.canTransitionToSelf) || !ReadConditions(item, at, transition.conditions))
                return false;
            // Tested before the state names, so "exit" always means the exit node.
            if (to == kExitName)
                transition.destination = kSelectorDestinationBase + kExitSelector;
            else
            {
                transition.destination = StateIndex(machine, to);
                if (transition.destination == kNoClip)
                    return Fail(at, "\"to\" names no state \"" + to + "\"");
            }
            // For example "Base.Idle -> Base.Walk", or "Base.Walk -> Base.exit" for the exit node.
            // Two transitions between the same states get the same id, as neither conditions nor
            // position enter the text.
            transition.fullPathID = Identify(layer.name + kPathSeparator + source + kTransitionArrow + layer.name + kPathSeparator + to);
            transition.userID = userName.empty() ? 0 : Identify(userName);
            transitions.push_back(std::move(transition));
        }
        return true;
    }

    bool ReadConditions(const JsonValue& item, const std::string& where, std::vector<Condition>& conditions)
    {
        const JsonValue* list = nullptr;
        if (!List(item, "conditions", where, list))
            return false;
        if (list == nullptr)
            return true;
        for (const JsonValue& entry : list->GetArray())
        {
            const std::string at = where + " condition " + std::to_string(conditions.size());
            if (!entry.IsObject())
                return Fail(at, "must be an object");
            std::string mode;
            std::string parameterName;
            Condition condition;
            if (!Text(entry, "mode", at, mode, true) || !Text(entry, "parameter", at, parameterName, true) ||
                !Float(entry, "threshold", at, condition.threshold))
                return false;
            const Parameter* parameter = FindParameter(parameterName);
            if (parameter == nullptr)
                return Fail(at, "\"parameter\" names no parameter \"" + parameterName + "\"");
            const ConditionMode* found = nullptr;
            for (const ConditionMode& candidate : kConditionModes)
            {
                if (mode == candidate.name)
                    found = &candidate;
            }
            if (found == nullptr)
                return Fail(at, "\"mode\" is \"" + mode + "\", not one of if, ifNot, greater, less, equals, notEqual");
            // A trigger is tested like a bool.
            const bool isBool = parameter->type == kBoolType || parameter->type == kTriggerType;
            // The table entry is checked against the parameter's type, so "equals" on a float or
            // "greater" on a bool fails here and does not reach the constant.
            if ((isBool && !found->bools) || (parameter->type == kFloatType && !found->numbers) || (parameter->type == kIntType && !found->ints))
                return Fail(at, "\"mode\" " + mode + " cannot test the parameter \"" + parameterName + "\" of its type");
            condition.mode = found->code;
            condition.eventID = NameID(parameterName);
            conditions.push_back(condition);
        }
        return true;
    }

    // The owning layer takes each state's motion from the state's own JSON. A synced layer has a
    // "motions" object with state names as keys; states it leaves out keep -1 in its motion set.
    bool ReadLayerMotions(const JsonValue& item, const Layer& layer)
    {
        const std::string where = "controller layer \"" + layer.name + "\"";
        Machine& machine = m_Description->machines[layer.machineIndex];
        if (layer.ownsMachine)
        {
            for (State& state : machine.states)
            {
                if (const JsonValue* motion = Member(*state.json, "motion");
                    motion != nullptr && !AddStateMotion(*motion, layer, state, where + " state \"" + state.name + "\" motion"))
                    return false;
            }
            return true;
        }
        const JsonValue* motions = Member(item, "motions");
        if (motions == nullptr)
            return true;
        if (!motions->IsObject())
            return WrongKind(where, "motions", "an object of motions by state name");
        for (const auto& entry : motions->GetObject())
        {
            const std::string name = entry.name.GetString();
            const uint32_t index = StateIndex(machine, name);
            if (index == kNoClip)
                return Fail(where + " motions", "names no state \"" + name + "\"");
            if (!AddStateMotion(entry.value, layer, machine.states[index], where + " motions \"" + name + "\""))
                return false;
        }
        return true;
    }

    // The tree is built aside and joins the state only when it is complete. Its index is the size
    // of trees before the append: with a motion from the owner, a synced layer in set 1 turns the
    // indices 0, -1 into 0, 1.
    bool AddStateMotion(const JsonValue& motion, const Layer& layer, State& state, const std::string& where)
    {
        Tree tree;
        if (!ReadMotion(motion, where, tree, 0))
            return false;
        state.treeIndices[layer.motionSetIndex] = int32_t(state.trees.size());
        state.trees.push_back(std::move(tree));
        return true;
    }

    // Appends the motion's nodes, parents before children, the motion's own node at tree[index].
    bool ReadMotion(const JsonValue& motion, const std::string& where, Tree& tree, size_t index)
    {
        if (!motion.IsObject())
            return Fail(where, "must be {\"clip\": reference} or {\"blendTree\": ...}");
        // Grows the vector for the root alone; a child's slot has been reserved by its parent.
        if (tree.size() <= index)
            tree.resize(index + 1);
        // "clip" wins when both members are there.
        if (const JsonValue* clip = Member(motion, "clip"))
            return ReadLeaf(*clip, where, tree[index]);
        const JsonValue* json = Member(motion, "blendTree");
        if (json == nullptr || !json->IsObject())
            return Fail(where, "must be {\"clip\": reference} or {\"blendTree\": ...}");
        // The node is filled as a local and moved into tree[index] at the end, since the calls for
        // the children resize the vector and would leave a reference into it dangling.
        Node node;
        node.clip = kNoClip;
        node.eventID = kNoBlendEvent;
        const JsonValue* children = nullptr;
        if (!Code(*json, "type", where, kBlendTypes, node.blendType) || !List(*json, "children", where, children) ||
            !Bool(*json, "normalizedBlendValues", where, node.normalizedBlendValues) ||
            !FloatList(*json, "magnitudes", where, node.magnitudes) || !FloatList(*json, "pairAverageMagnitudeInverses", where, node.pairAverageMagnitudeInverses) ||
            !PairList(*json, "pairVectors", where, node.pairVectors) || !Neighbours(*json, where, node.neighbours))
            return false;
        // A direct blend has no parameter of its own; each child names one instead. For a 1D blend
        // parameterY is still checked but not stored.
        if (node.blendType != kDirectBlendType)
        {
            uint32_t x = 0;
            uint32_t y = 0;
            if (!ParameterID(*json, "parameter", where, x) || !ParameterID(*json, "parameterY", where, y))
                return false;
            if (!json->HasMember("parameter"))
                return Fail(where, "\"parameter\" is missing");
            node.eventID = x;
            if (node.blendType != k1DBlendType)
            {
                if (!json->HasMember("parameterY"))
                    return Fail(where, "\"parameterY\" is missing");
                node.eventYID = y;
            }
        }
        if (children == nullptr || children->Empty())
            return Fail(where, "a blend tree needs \"children\"");
        // The children's nodes come right after this one; their subtrees after all of them.
        const size_t first = tree.size();
        // A root at 0 with three children reserves 1 to 3. If the child at 1 is a tree with two
        // children, those become 4 and 5, and the children of one node stay side by side.
        tree.resize(first + children->Size());
        size_t position = 0;
        for (const JsonValue& child : children->GetArray())
        {
            const std::string at = where + " child " + std::to_string(position);
            if (!child.IsObject())
                return Fail(at, "must be an object");
            // Stored in list order, which the thresholds, positions or direct ids pushed below
            // share, so entry i of each belongs to child i.
            node.children.push_back(uint32_t(first + position));
            float threshold = 0.0f;
            uint32_t direct = 0;
            Vector2f point(0.0f, 0.0f);
            // All three are read for any blend type, so a value of the wrong kind fails even where
            // it is not kept.
            if (!Float(child, "threshold", at, threshold) || !ParameterID(child, "parameter", at, direct) || !Pair(child, "position", at, point))
                return false;
            if (node.blendType == k1DBlendType)
                node.thresholds.push_back(threshold);
            else if (node.blendType == kDirectBlendType)
            {
                if (!child.HasMember("parameter"))
                    return Fail(at, "\"parameter\" is missing (a direct blend's child weight)");
                node.directEventIDs.push_back(direct);
            }
            else
                node.positions.push_back(point);
            const JsonValue* childMotion = Member(child, "motion");
            if (childMotion == nullptr)
                return Fail(at, "\"motion\" is missing");
            if (!ReadMotion(*childMotion, at + " motion", tree, first + position))
                return false;
            // Taken after the call, which may have moved the vector. The call also replaces the
            // whole node, so cycle offset, mirror and duration set before it would be lost.
            Node& made = tree[first + position];
            float timeScale = 1.0f;
            if (!Float(child, "cycleOffset", at, made.cycleOffset) || !Bool(child, "mirror", at, made.mirror) ||
                !Float(child, "timeScale", at, timeScale))
                return false;
            // Written with a negation so that NaN fails too. A timeScale of 2 makes a leaf's
            // duration 0.5; on a nested blend tree the value is checked but has no effect.
            if (!(timeScale > 0.0f) || !std::isfinite(timeScale))
                return Fail(at, "\"timeScale\" must be a number above 0");
            // A leaf plays at 1 / its duration scale.
            if (made.clip != kNoClip)
                made.duration = 1.0f / timeScale;
            ++position;
        }
        tree[index] = std::move(node);
        return true;
    }

    bool ReadLeaf(const JsonValue& reference, const std::string& where, Node& node)
    {
        if (!reference.IsObject() || !reference.HasMember("ref"))
            return Fail(where, "\"clip\" must be a reference {\"ref\": id}");
        std::string why;
        // 0 means the reference did not resolve; why then carries the resolver's reason into the
        // message.
        const int32_t instanceID = m_Resolve(reference, why);
        if (instanceID == 0)
            return Fail(where + " clip", why);
        auto* clip = DynamicObjectCast<AnimationClip>(m_ObjectOf(instanceID));
        if (clip == nullptr)
            return Fail(where, "\"clip\" refers to an object that is not an AnimationClip");
        std::vector<int32_t>& clips = m_Description->clips;
        size_t index = 0;
        // A clip used by several leaves is listed once. With clips 70 and 90 listed, a leaf on 90
        // stores 1 and a leaf on a new clip stores 2.
        while (index < clips.size() && clips[index] != instanceID)
            ++index;
        if (index == clips.size())
            clips.push_back(instanceID);
        // Starts from a fresh node, so everything but clip and duration is at its default.
        node = Node();
        node.clip = uint32_t(index);
        // Stays 1 for a motion that is a single clip; below a blend tree the parent sets it from
        // timeScale.
        node.duration = 1.0f;
        return true;
    }

    bool Pair(const JsonValue& object, const char* name, const std::string& where, Vector2f& value)
    {
        const JsonValue* json = Member(object, name);
        if (json == nullptr)
            return true;
        // The size is tested before the elements are read, so [1] or [1, 2, 3] fails without an
        // access past the end.
        if (!json->IsArray() || json->Size() != 2 || !(*json)[0].IsNumber() || !(*json)[1].IsNumber())
            return WrongKind(where, name, "a pair of numbers [x, y]");
        value = Vector2f((*json)[0].GetFloat(), (*json)[1].GetFloat());
        return true;
    }

    bool FloatList(const JsonValue& object, const char* name, const std::string& where, std::vector<float>& values)
    {
        const JsonValue* list = nullptr;
        if (!List(object, name, where, list))
            return false;
        // The null test in the loop condition makes an absent list end as an empty vector.
        for (size_t i = 0; list != nullptr && i < list->Size(); ++i)
        {
            if (!(*list)[i].IsNumber())
                return WrongKind(where, name, "a list of numbers");
            values.push_back((*list)[i].GetFloat());
        }
        return true;
    }

    bool PairList(const JsonValue& object, const char* name, const std::string& where, std::vector<Vector2f>& values)
    {
        const JsonValue* list = nullptr;
        if (!List(object, name, where, list))
            return false;
        for (size_t i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JsonValue& pair = (*list)[i];
            if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsNumber() || !pair[1].IsNumber())
                return WrongKind(where, name, "a list of pairs [x, y]");
            values.emplace_back(pair[0].GetFloat(), pair[1].GetFloat());
        }
        return true;
    }

    bool Neighbours(const JsonValue& object, const std::string& where, std::vector<std::vector<uint32_t>>& values)
    {
        const JsonValue* list = nullptr;
        if (!List(object, "neighbours", where, list))
            return false;
        for (size_t i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const JsonValue& entry = (*list)[i];
            if (!entry.IsArray())
                return WrongKind(where, "neighbours", "a list of child index lists");
            // An empty inner list is kept as such, so later lists keep their positions.
            std::vector<uint32_t> indices;
            for (const JsonValue& neighbour : entry.GetArray())
            {
                if (!neighbour.IsUint())
                    return WrongKind(where, "neighbours", "a list of child index lists");
                indices.push_back(neighbour.GetUint());
            }
            values.push_back(std::move(indices));
        }
        return true;
    }

    const ContentReferenceResolver& m_Resolve;
    const ContentObjectLookup& m_ObjectOf;
    std::string& m_Error;
    // Null until Read sets it; not owned.
    Description* m_Description = nullptr;
};

// ---- building the constant, record by record in the order a reader makes them ----

template <class T, class Source, class Fill>
void Records(uint32_t& count, OffsetPtr<OffsetPtr<T>>& slots, const std::vector<Source>& sources, memory::Allocator& allocator, Fill&& fill)
{
    // All slots and their records are made before any record is filled, so the records of one
    // array come first and what hangs below them follows. The placement new starts each slot's
    // life before Set writes to it.
    AllocateBlobArray(count, slots, sources.size(), allocator, [&](OffsetPtr<T>* slot) {
        new (slot) OffsetPtr<T>();
        slot->Set(CreateBlobSlotRecord<T>(allocator));
    });
    // Runs to the allocated count and skips null records, so a failed allocation leaves gaps
    // instead of a write through null. The caller finds out from the allocator's Failed.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (T* record = slots[i].Get())
            fill(*record, sources[i]);
    }
}

template <class T, class Source, class Fill>
void Records(BlobArray<OffsetPtr<T>>& array, const std::vector<Source>& sources, memory::Allocator& allocator, Fill&& fill)
{
    Records(array.m_Count, array.m_Data, sources, allocator, fill);
}

// Converts element by element instead of copying memory, which also makes it work for the packed
// std::vector of bool that holds the bool defaults.
template <class T, class Source>
void Values(uint32_t& count, OffsetPtr<T>& pointer, const std::vector<Source>& sources, memory::Allocator& allocator)
{
    AllocateBlobArray(count, pointer, sources.size(), allocator);
    for (uint32_t i = 0; i < count; ++i)
        pointer[i] = T(sources[i]);
}

template <class T, class Source>
void Values(BlobArray<T>& array, const std::vector<Source>& sources, memory::Allocator& allocator)
{
    Values(array.m_Count, array.m_Data, sources, allocator);
}

// Gives back the new record, or null when it could not be made, which is why each use sits in an
// if.
template <class T>
T* Target(OffsetPtr<T>& pointer, memory::Allocator& allocator)
{
    pointer.Set(CreateBlobTarget<T>(allocator));
    return pointer.Get();
}

// Each Fill method writes one kind of record and makes the records below it. The order of the
// calls sets the order of the allocations, which has to follow that of the reader, so a line that
// allocates must keep its place, while the plain assignments may move.
class ConstantBuilder
{
public:
    explicit ConstantBuilder(memory::Allocator& allocator) : m_Allocator(allocator) {}

    ControllerConstant* Build(const Description& description)
    {
        // Null is the only failure Build reports itself; smaller ones show up in the allocator's
        // Failed.
        ControllerConstant* constant = CreateEmptyControllerConstant(m_Allocator);
        if (constant == nullptr)
            return nullptr;
        Records(constant->m_LayerCount, constant->m_LayerArray, description.layers, m_Allocator,
                [&](LayerConstant& record, const Layer& layer) { FillLayer(record, layer); });
        Records(constant->m_StateMachineArray, description.machines, m_Allocator,
                [&](StateMachineConstant& record, const Machine& machine) { FillMachine(record, machine); });
        if (ValueArrayConstant* values = Target(constant->m_Values, m_Allocator))
            FillParameters(*values, description.parameters);
        if (ValueArray* defaults = Target(constant->m_DefaultValues, m_Allocator))
            FillDefaults(*defaults, description.parameters);
        return constant;
    }

private:
    void FillLayer(LayerConstant& record, const Layer& layer)
    {
        record.m_StateMachineIndex = layer.machineIndex;
        record.m_StateMachineMotionSetIndex = layer.motionSetIndex;
        // A mask is made even when the layer lists no path; it then has no elements.
        if (SkeletonMask* mask = Target(record.m_SkeletonMask, m_Allocator))
        {
            AllocateBlobArray(mask->m_Data.m_Count, mask->m_Data.m_Data, layer.mask.size(), m_Allocator);
            for (uint32_t i = 0; i < mask->m_Data.m_Count; ++i)
                mask->m_Data[i] = layer.mask[i];
        }
        record.m_Binding = layer.binding;
        record.m_LayerBlendingMode = layer.blendingMode;
        record.m_DefaultWeight = layer.weight;
        record.m_IKPass = layer.ikPass;
        record.m_SyncedLayerAffectsTiming = layer.syncedLayerAffectsTiming;
    }

    // Takes count and slots apart because a selector transition holds them as two members, while a
    // TransitionConstant has them in one array.
    void FillConditions(uint32_t& count, OffsetPtr<OffsetPtr<ConditionConstant>>& slots, const std::vector<Condition>& conditions)
    {
        Records(count, slots, conditions, m_Allocator, [](ConditionConstant& record, const Condition& condition) {
            record.m_ConditionMode = condition.mode;
            record.m_EventID = condition.eventID;
            record.m_EventThreshold = condition.threshold;
        });
    }

    void FillTransitions(BlobArray<OffsetPtr<TransitionConstant>>& array, const std::vector<Transition>& transitions)
    {
        Records(array, transitions, m_Allocator, [&](TransitionConstant& record, const Transition& transition) {
            FillConditions(record.m_ConditionConstantArray.m_Count, record.m_ConditionConstantArray.m_Data, transition.conditions);
            record.m_DestinationState = transition.destination;
            record.m_FullPathID = transition.fullPathID;
            // Same id as the line above; the text given as "name" goes into m_UserID alone.
            record.m_ID = transition.fullPathID;
            record.m_UserID = transition.userID;
            record.m_TransitionDuration = transition.duration;
            record.m_TransitionOffset = transition.offset;
            record.m_ExitTime = transition.exitTime;
            record.m_HasExitTime = transition.hasExitTime;
            record.m_HasFixedDuration = transition.fixedDuration;
            record.m_InterruptionSource = int32_t(transition.interruptionSource);
            record.m_OrderedInterruption = transition.orderedInterruption;
            record.m_CanTransitionToSelf = transition.canTransitionToSelf;
        });
    }

    void FillNode(BlendTreeNodeConstant& record, const Node& node)
    {
        record.m_BlendType = node.blendType;
        record.m_BlendEventID = node.eventID;
        record.m_BlendEventYID = node.eventYID;
        Values(record.m_ChildIndices, node.children, m_Allocator);
        // The 1D, 2D and direct data are made for every node, leaves too, and their arrays are
        // empty where the description gave nothing for them.
        if (Blend1dDataConstant* data = Target(record.m_Blend1dData, m_Allocator))
            Values(data->m_ChildThresholdArray, node.thresholds, m_Allocator);
        if (Blend2dDataConstant* data = Target(record.m_Blend2dData, m_Allocator))
        {
            Values(data->m_ChildPositionArray, node.positions, m_Allocator);
            Values(data->m_ChildMagnitudeArray, node.magnitudes, m_Allocator);
            Values(data->m_ChildPairVectorArray, node.pairVectors, m_Allocator);
            Values(data->m_ChildPairAvgMagInvArray, node.pairAverageMagnitudeInverses, m_Allocator);
            BlobArray<MotionNeighborList>& lists = data->m_ChildNeighborListArray;
            // Two levels: the outer array first, then one index array for each list in it.
            AllocateBlobArray(lists.m_Count, lists.m_Data, node.neighbours.size(), m_Allocator);
            for (uint32_t i = 0; i < lists.m_Count; ++i)
                Values(lists[i].m_NeighborArray, node.neighbours[i], m_Allocator);
        }
        if (BlendDirectDataConstant* data = Target(record.m_BlendDirectData, m_Allocator))
        {
            Values(data->m_ChildBlendEventIDArray, node.directEventIDs, m_Allocator);
            data->m_NormalizedBlendValues = node.normalizedBlendValues;
        }
        record.m_ClipID = node.clip;
        record.m_Duration = node.duration;
        record.m_CycleOffset = node.cycleOffset;
        record.m_Mirror = node.mirror;
    }

    void FillState(StateConstant& record, const State& state)
    {
        FillTransitions(record.m_TransitionConstantArray, state.transitions);
        Values(record.m_BlendTreeConstantIndexArray, state.treeIndices, m_Allocator);
        // Three levels deep: trees of the state, nodes of a tree, then the data of a node.
        Records(record.m_BlendTreeConstantArray, state.trees, m_Allocator, [&](BlendTreeConstant& tree, const Tree& nodes) {
            Records(tree.m_NodeArray, nodes, m_Allocator, [&](BlendTreeNodeConstant& node, const Node& source) { FillNode(node, source); });
        });
        record.m_NameID = state.nameID;
        record.m_PathID = state.pathID;
        // The same id again, as the reader builds one path per state.
        record.m_FullPathID = state.pathID;
        record.m_TagID = state.tagID;
        record.m_SpeedParamID = state.speedParamID;
        record.m_MirrorParamID = state.mirrorParamID;
        record.m_CycleOffsetParamID = state.cycleOffsetParamID;
        record.m_Speed = state.speed;
        record.m_CycleOffset = state.cycleOffset;
        record.m_IKOnFeet = state.ikOnFeet;
        record.m_WriteDefaultValues = state.writeDefaultValues;
        record.m_Loop = state.loop;
        record.m_Mirror = state.mirror;
    }

    void FillMachine(StateMachineConstant& record, const Machine& machine)
    {
        Records(record.m_StateConstantArray, machine.states, m_Allocator, [&](StateConstant& state, const State& source) { FillState(state, source); });
        FillTransitions(record.m_AnyStateTransitionConstantArray, machine.anyStateTransitions);
        // Copied into a vector because Records takes one. The order stays entry, then exit, which
        // the selector codes 0 and 1 count on.
        const std::vector<Selector> selectors(std::begin(machine.selectors), std::end(machine.selectors));
        Records(record.m_SelectorStateConstantArray, selectors, m_Allocator, [&](SelectorStateConstant& selector, const Selector& source) {
            Records(selector.m_TransitionConstantArray, source.transitions, m_Allocator,
                    [&](SelectorTransitionConstant& transition, const SelectorTransition& from) {
                        transition.m_Destination = from.destination;
                        FillConditions(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray, from.conditions);
                    });
            selector.m_FullPathID = source.fullPathID;
            selector.m_IsEntry = source.isEntry;
        });
        record.m_DefaultState = machine.defaultState;
        record.m_MotionSetCount = machine.motionSetCount;
    }

    // m_Index counts within one kind of value, not over all parameters. For float, bool, trigger,
    // float the indices are 0, 0, 1, 1: triggers share the bool count. FillDefaults must group the
    // values in the same way, or an index would lead to another parameter's default.
    void FillParameters(ValueArrayConstant& values, const std::vector<Parameter>& parameters)
    {
        AllocateBlobArray(values.m_ValueArray.m_Count, values.m_ValueArray.m_Data, parameters.size(), m_Allocator);
        uint32_t floats = 0;
        uint32_t ints = 0;
        uint32_t bools = 0;
        for (uint32_t i = 0; i < values.m_ValueArray.m_Count; ++i)
        {
            ValueConstant& value = values.m_ValueArray[i];
            const Parameter& parameter = parameters[i];
            value.m_ID = NameID(parameter.name);
            value.m_Type = parameter.type;
            value.m_Index = parameter.type == kFloatType ? floats++ : parameter.type == kIntType ? ints++ : bools++;
        }
    }

    // Splits the defaults by type in parameter order, which is the order FillParameters numbers
    // them in.
    void FillDefaults(ValueArray& defaults, const std::vector<Parameter>& parameters)
    {
        std::vector<float> floats;
        std::vector<int32_t> ints;
        std::vector<bool> bools;
        for (const Parameter& parameter : parameters)
        {
            if (parameter.type == kFloatType)
                floats.push_back(parameter.floatValue);
            else if (parameter.type == kIntType)
                ints.push_back(parameter.intValue);
            else
                bools.push_back(parameter.boolValue);
        }
        Values(defaults.m_FloatCount, defaults.m_FloatValues, floats, m_Allocator);
        Values(defaults.m_IntCount, defaults.m_IntValues, ints, m_Allocator);
        Values(defaults.m_BoolCount, defaults.m_BoolValues, bools, m_Allocator);
    }

    memory::Allocator& m_Allocator;
};
} // namespace

bool BuildContentController(AnimatorController& controller, const JsonValue& json, const ContentReferenceResolver& resolve,
                            const ContentObjectLookup& objectOf, std::string& error)
{
    Description description;
    error.clear();
    DescriptionReader reader(resolve, objectOf, error);
    if (!reader.Read(json, description))
        return false;

    controller.DestroyControllerConstant();
    memory::MeasuringAllocator allocator(controller.GetControllerAllocator());
    ControllerConstant* constant = ConstantBuilder(allocator).Build(description);
    // A constant that is not null is not enough: when an allocation inside it failed, records were
    // skipped and it is incomplete, which only Failed tells.
    if (constant == nullptr || allocator.Failed())
    {
        controller.DestroyControllerConstant();
        error = "controller: out of memory building the constant";
        return false;
    }
    // The size is what the measuring allocator counted over the whole build, so nothing for the
    // constant may be allocated past it.
    controller.SetControllerConstant(constant, uint32_t(allocator.GetSize()));
    controller.GetTOS() = std::move(description.texts);
    dynamic_array<PPtr<AnimationClip>>& clips = controller.GetAnimationClips();
    clips.clear();
    // Same order as Description::clips, because the leaves hold indices into this list.
    for (const int32_t instanceID : description.clips)
        clips.push_back(PPtr<AnimationClip>(instanceID));
    return true;
}
