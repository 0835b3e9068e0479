/*
 * Parses a scene source into tables by object id, works out where each drawn object stands in the
 * world, and judges how it falls into the main camera's orthographic view. A first pass over the
 * objects fills the tables; a second collects camera, drawn pieces and moving scripts, since a
 * reference may point to an object listed later. Each piece is then tested at its start place and
 * wherever a switch or finale moves it, once per view size. Faults gather as texts, and the check
 * fails if there is at least one.
 */
#include "Tools/LevelTool/LevelSceneFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "Platform/Shell/ShellJson.h"
#include "Scripts/Game/Goals/FinaleGoal.h"
#include "Scripts/Game/Goals/LevelGoals.h"
#include "Scripts/Game/Mechanics/LevelMechanisms.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneSourceReading.h"

using SceneSourceReading::Member;
using SceneSourceReading::RefOf;
using SceneSourceReading::Value;
using Vec3 = std::array<double, 3>;

namespace LevelSceneFrame
{
namespace
{
// A pixel of rounding either way still counts as inside.
constexpr double kEdgeTolerance = 0.5;

// x' = m * x + t, the columns of m the turned and scaled axes.
struct Affine
{
    // axes[a] is where the unit step along axis a lands, so axes[a][i] is row i, column a of the
    // matrix. The default is the identity.
    std::array<Vec3, 3> axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    Vec3 origin{0, 0, 0};

    // Turns and scales without the shift, for directions; points go through Apply.
    Vec3 Linear(const Vec3& p) const
    {
        Vec3 out{0, 0, 0};
        for (size_t i = 0; i < 3; ++i)
            for (size_t a = 0; a < 3; ++a)
                out[i] += axes[a][i] * p[a];
        return out;
    }
    Vec3 Apply(const Vec3& p) const
    {
        const Vec3 turned = Linear(p);
        return {turned[0] + origin[0], turned[1] + origin[1], turned[2] + origin[2]};
    }
    // With a father at x = 1 scaled by 2 and a child at local x = 3, the child's origin lands at 1
    // + 2 * 3 = 7.
    Affine Then(const Affine& inner) const // this after inner
    {
        Affine out;
        for (size_t a = 0; a < 3; ++a)
            out.axes[a] = Linear(inner.axes[a]);
        out.origin = Apply(inner.origin);
        return out;
    }
};

double Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Lookup tables over the parsed document. The field pointers point into it, so the document has to
// outlive the Scene. Id 0 means no object.
struct Scene
{
    std::map<int, const Value*> fields;
    std::map<int, std::string> classOf;
    std::map<int, int> transformOf; // game object -> transform

    const Value* Fields(int id) const
    {
        const auto found = fields.find(id);
        return found == fields.end() ? nullptr : found->second;
    }
    std::string Name(int object) const
    {
        const Value* f = Fields(object);
        return f && f->HasMember("m_Name") && (*f)["m_Name"].IsString() ? (*f)["m_Name"].GetString() : "?";
    }
    int Father(int transform) const
    {
        const Value* f = Fields(transform);
        return f ? RefOf(*f, "m_Father") : 0;
    }
    int ObjectOf(int transform) const
    {
        const Value* f = Fields(transform);
        return f ? RefOf(*f, "m_GameObject") : 0;
    }
    // Scales each unit axis first and turns it afterwards, so the scale acts along the object's
    // own axes. Needs a transform with fields; World checks that before it calls.
    Affine Local(int transform) const
    {
        const Value& f = *Fields(transform);
        const std::array<double, 4> q = {Member(f, "m_LocalRotation", "x", 0), Member(f, "m_LocalRotation", "y", 0), Member(f, "m_LocalRotation", "z", 0),
                                         Member(f, "m_LocalRotation", "w", 1)};
        const Vec3 scale = {Member(f, "m_LocalScale", "x", 1), Member(f, "m_LocalScale", "y", 1), Member(f, "m_LocalScale", "z", 1)};
        Affine local;
        for (size_t a = 0; a < 3; ++a)
        {
            Vec3 axis{0, 0, 0};
            axis[a] = scale[a];
            local.axes[a] = LevelView::Rotated(q, axis);
        }
        local.origin = {Member(f, "m_LocalPosition", "x", 0), Member(f, "m_LocalPosition", "y", 0), Member(f, "m_LocalPosition", "z", 0)};
        return local;
    }
    // Multiplies the fathers' placements from the root down. A root's father is 0 and gives the
    // identity, which ends the recursion; the depth limit ends it too if the fathers form a loop.
    Affine World(int transform, int depth = 0) const
    {
        if (transform == 0 || !Fields(transform) || depth > 64)
            return {};
        return World(Father(transform), depth + 1).Then(Local(transform));
    }
    // A transform counts as under itself. Ancestor 0 gives false, because the walk stops before it
    // compares 0, so an unresolved reference matches no piece.
    bool Under(int transform, int ancestor) const
    {
        for (int t = transform, depth = 0; t != 0 && depth < 64; t = Father(t), ++depth)
            if (t == ancestor)
                return true;
        return false;
    }
};

// The orthographic camera: `size` is half the height it shows in world units, and the distance to
// a point changes its depth but not its pixel.
struct View
{
    Vec3 position{}, right{}, up{}, forward{};
    double size = 5, nearClip = 0.3, farClip = 100;

    double PixelsPerUnit() const { return LevelView::kScreenHeight / (2 * size); }
    std::array<double, 3> Project(const Vec3& p) const // pixel x, pixel y from the top, depth
    {
        const Vec3 d = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
        // Pixel y runs downwards while `up` runs upwards, hence the minus: a point `size` units
        // above the camera's centre gets y = 0, the top edge.
        return {LevelView::kScreenWidth / 2.0 + Dot(d, right) * PixelsPerUnit(), LevelView::kScreenHeight / 2.0 - Dot(d, up) * PixelsPerUnit(), Dot(d, forward)};
    }
    // Whether the ray through the pixel meets the box (the unit cube through `box`).
    bool RayMeets(const Affine& box, double x, double y) const
    {
        // Project backwards: the pixel's offset from the screen's centre in world units. Rays all
        // run along `forward` and differ only in where they start.
        const double across = (x - LevelView::kScreenWidth / 2.0) / PixelsPerUnit();
        const double upwards = (LevelView::kScreenHeight / 2.0 - y) / PixelsPerUnit();
        Vec3 start{}, along = forward;
        for (size_t i = 0; i < 3; ++i)
            start[i] = position[i] + right[i] * across + up[i] * upwards - box.origin[i];
        // Into the box's own axes: solve m * local = world by Cramer's rule.
        const auto& m = box.axes;
        const auto det3 = [](const Vec3& a, const Vec3& b, const Vec3& c) {
            return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) + c[0] * (a[1] * b[2] - a[2] * b[1]);
        };
        const double det = det3(m[0], m[1], m[2]);
        // A box flat along an axis has no volume and its matrix no inverse, so no ray meets it and
        // it can't be a backdrop.
        if (std::fabs(det) < 1e-12)
            return false;
        const auto local = [&](const Vec3& v) {
            return Vec3{det3(v, m[1], m[2]) / det, det3(m[0], v, m[2]) / det, det3(m[0], m[1], v) / det};
        };
        // The direction is not made unit length again, so the ray parameter stays the world depth.
        // For a box 2 deep centred 3 ahead, s = -1.5 and d = 0.5 give 2 to 4, which is where it
        // stands.
        const Vec3 s = local(start), d = local(along);
        // Starting from the clip planes leaves out the parts of the box that the camera does not
        // draw.
        double enter = nearClip, leave = farClip;
        for (size_t a = 0; a < 3; ++a)
        {
            // A ray parallel to this pair of faces never crosses them: it either runs between them
            // all the way or misses the box. This also keeps the division below from dividing by
            // zero.
            if (std::fabs(d[a]) < 1e-12)
            {
                if (std::fabs(s[a]) > 0.5)
                    return false;
                continue;
            }
            double t0 = (-0.5 - s[a]) / d[a], t1 = (0.5 - s[a]) / d[a];
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // The ray is inside the box only while it is between all three pairs of faces, so the
        // latest entry must not come after the earliest exit.
        return enter <= leave;
    }
};

// A drawn object, judged as the unit cube carried through its world transform; the mesh's own
// extent is not read.
struct Piece
{
    std::string name;
    int transform = 0;
    Affine box;
};

// The bounds of a box's corners: left to bottom in pixels, nearest and farthest in depth, lowest
// and highest in world height. Each starts at the opposite extreme so that the first corner
// replaces it; the later fields copy `left` and `right`, which must stay declared first.
struct Reach
{
    double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
    double top = left, bottom = right, nearest = left, farthest = right, lowest = left, highest = right;
};

Reach ReachOf(const View& view, const Affine& box)
{
    Reach r;
    for (int c = 0; c < 8; ++c)
    {
        // The three bits of c pick the side on each axis: c = 5 is the corner (0.5, -0.5, 0.5).
        const Vec3 corner = box.Apply({(c & 1) ? 0.5 : -0.5, (c & 2) ? 0.5 : -0.5, (c & 4) ? 0.5 : -0.5});
        const auto p = view.Project(corner);
        r.left = std::min(r.left, p[0]), r.right = std::max(r.right, p[0]);
        r.top = std::min(r.top, p[1]), r.bottom = std::max(r.bottom, p[1]);
        r.nearest = std::min(r.nearest, p[2]), r.farthest = std::max(r.farthest, p[2]);
        r.lowest = std::min(r.lowest, corner[1]), r.highest = std::max(r.highest, corner[1]);
    }
    return r;
}

// Four corner rays are enough: the part of a box between the clip planes is convex, so if it
// covers the screen's corners it covers everything between them.
bool Covers(const View& view, const Affine& box)
{
    const double w = LevelView::kScreenWidth, h = LevelView::kScreenHeight;
    return view.RayMeets(box, 0, 0) && view.RayMeets(box, w, 0) && view.RayMeets(box, 0, h) && view.RayMeets(box, w, h);
}

// One side wholly beyond an edge or a clip plane is enough. The comparisons are strict, without
// the tolerance that Whole allows.
bool OutOfView(const View& view, const Reach& r)
{
    const double w = LevelView::kScreenWidth, h = LevelView::kScreenHeight;
    return r.right < 0 || r.left > w || r.bottom < 0 || r.top > h || r.nearest > view.farClip || r.farthest < view.nearClip;
}

// The tolerance counts for pixels only: a left edge at -0.4 still passes and one at -0.6 does not,
// while the depth must lie fully between the clip planes.
bool Whole(const View& view, const Reach& r)
{
    const double w = LevelView::kScreenWidth, h = LevelView::kScreenHeight, e = kEdgeTolerance;
    return r.left >= -e && r.right <= w + e && r.top >= -e && r.bottom <= h + e && r.nearest >= view.nearClip && r.farthest <= view.farClip;
}

std::string Depths(const Reach& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f to %.1f deep", r.nearest, r.farthest);
    return text;
}

std::string Pixels(const Reach& r)
{
    return "(pixels " + std::to_string(std::lround(r.left)) + " to " + std::to_string(std::lround(r.right)) + " across, " + std::to_string(std::lround(r.top)) +
           " to " + std::to_string(std::lround(r.bottom)) + " down, " + Depths(r) + ")";
}

// Shifts in world space, whatever the box's turn; takes a copy, so the piece keeps its start
// place.
Affine Moved(Affine box, const Vec3& by)
{
    for (size_t i = 0; i < 3; ++i)
        box.origin[i] += by[i];
    return box;
}

// The script behaviour's id in the script table, 0 for another component.
int ScriptOf(const Value& fields)
{
    const auto script = fields.FindMember("m_Script");
    if (script == fields.MemberEnd() || !script->value.IsObject() || !script->value.HasMember("ref") || !script->value["ref"].IsInt())
        return 0;
    return script->value["ref"].GetInt();
}
} // namespace

// On success `error` is left as it was. A text that is no scene source or has no main camera fails
// at once with a single message; framing faults are all collected first.
bool Check(const std::string& sceneName, const std::string& sceneText, std::string& error)
{
    ShellJsonDocument document;
    document.Parse(sceneText.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("objects") || !document["objects"].IsArray())
    {
        error = sceneName + ": not a scene source";
        return false;
    }
    Scene scene;
    for (const Value& object : document["objects"].GetArray())
    {
        // Entries without an integer id, a class name or fields are passed over, not reported.
        if (!object.IsObject() || !object.HasMember("id") || !object["id"].IsInt() || !object.HasMember("fields") || !object.HasMember("class") ||
            !object["class"].IsString())
            continue;
        const int id = object["id"].GetInt();
        scene.fields[id] = &object["fields"];
        scene.classOf[id] = object["class"].GetString();
        if (scene.classOf[id] == "Transform")
            scene.transformOf[RefOf(object["fields"], "m_GameObject")] = id;
    }
    View view;
    bool hasCamera = false;
    std::vector<Piece> pieces;
    std::vector<int> lowered; // transforms a pressure switch lowers
    std::vector<int> risers;  // transforms the finale raises
    int slider = 0;           // the transform the finale slides along x
    bool zoomsOut = false;    // the level goal widens the view at the finish
    for (const auto& [id, className] : scene.classOf)
    {
        const Value& f = *scene.Fields(id);
        const int object = RefOf(f, "m_GameObject");
        if (className == "Camera" && scene.Name(object) == "Main Camera")
        {
            // The camera's world axes serve as right, up and forward; a lens value missing from
            // the source keeps View's default.
            const Affine at = scene.World(scene.transformOf[object]);
            view.position = at.origin;
            view.right = at.axes[0], view.up = at.axes[1], view.forward = at.axes[2];
            view.size = f.HasMember("orthographic size") && f["orthographic size"].IsNumber() ? f["orthographic size"].GetDouble() : view.size;
            view.nearClip = f.HasMember("near clip plane") && f["near clip plane"].IsNumber() ? f["near clip plane"].GetDouble() : view.nearClip;
            view.farClip = f.HasMember("far clip plane") && f["far clip plane"].IsNumber() ? f["far clip plane"].GetDouble() : view.farClip;
            hasCamera = true;
        }
        else if (className == "MeshRenderer" || className == "SkinnedMeshRenderer")
            pieces.push_back({scene.Name(object), scene.transformOf[object], scene.World(scene.transformOf[object])});
        else if (className == "VortanBehaviour" && ScriptOf(f) == LevelScripts::kLevelGoal)
            zoomsOut = true;
        else if (className == "VortanBehaviour" && ScriptOf(f) == LevelScripts::kPressureSwitch)
            lowered.push_back(scene.transformOf[RefOf(f, "linkedObject")]);
        else if (className == "VortanBehaviour" && ScriptOf(f) == LevelScripts::kFinaleGoal && f.HasMember("risingObjects") && f["risingObjects"].IsArray())
        {
            for (const Value& riser : f["risingObjects"].GetArray())
                risers.push_back(RefOf(riser));
            // An object without a transform gives 0 here, which the later tests treat as no
            // slider.
            slider = scene.transformOf[RefOf(f, "slidingObject")];
        }
    }
    if (!hasCamera)
    {
        error = sceneName + ": framing: no main camera";
        return false;
    }
    // The finish of a level goal widens the view while a door may still rise: both views hold.
    const double size = view.size;
    std::vector<double> sizes = {size};
    if (zoomsOut)
        sizes.push_back(size * Game::LevelGoal::kZoomFactor);
    std::vector<std::string> faults;
    for (const double shown : sizes)
    {
        // PixelsPerUnit reads this, so everything below is measured anew for each size. The
        // backdrops too: one that fills the start view may fall short in the wider one and then
        // counts as cut.
        view.size = shown;
        std::vector<Reach> backdrops;
        for (const Piece& piece : pieces)
        {
            if (Covers(view, piece.box))
                backdrops.push_back(ReachOf(view, piece.box));
        }
        const auto fault = [&](const Piece& piece, const std::string& what, const Reach& r) {
            const std::string zoom = view.size == size ? "" : " zoomed out at the finish";
            const std::string text = sceneName + ": framing: \"" + piece.name + "\" " + what + zoom + " " + Pixels(r);
            // The same text can arise twice, for instance when a piece lies under two lowered
            // doors; it is reported once.
            if (std::find(faults.begin(), faults.end(), text) == faults.end())
                faults.push_back(text);
        };
        for (const Piece& piece : pieces)
        {
            const Reach r = ReachOf(view, piece.box);
            if (!Covers(view, piece.box) && !OutOfView(view, r) && !Whole(view, r))
                fault(piece, "is cut by the view's edge", r);
            // A lowered door leaves the view, or sinks under a backdrop, out of sight.
            for (int door : lowered)
            {
                if (!scene.Under(piece.transform, door))
                    continue;
                const Reach down = ReachOf(view, Moved(piece.box, {0, -double(Game::PressureSwitch::kLowerDepth), 0}));
                // Compares world heights, not pixels: a door whose top ends at y = -6 is buried
                // under a backdrop whose lowest corner is at -5. Unlike other pieces, a lowered
                // door that shows whole is still a fault.
                const bool buried = std::any_of(backdrops.begin(), backdrops.end(), [&](const Reach& b) { return down.highest < b.lowest; });
                if (!OutOfView(view, down) && !buried)
                    fault(piece, "lowered by its pressure switch stays in view", down);
            }
            // A riser shows whole or not at all where it rises to, the slider where it slides to.
            const auto judgeMoved = [&](int moved, const Vec3& by, const char* what) {
                // Whatever hangs under the moved transform goes along by the same shift.
                if (moved == 0 || !scene.Under(piece.transform, moved))
                    return;
                const Affine there = Moved(piece.box, by);
                const Reach r = ReachOf(view, there);
                if (!Covers(view, there) && !OutOfView(view, r) && !Whole(view, r))
                    fault(piece, what, r);
            };
            // kRiseHeight is the height the riser ends at, not the distance, so its present height
            // is taken off. A child 1 above the riser ends at kRiseHeight + 1.
            for (int riser : risers)
                judgeMoved(riser, {0, Game::FinaleGoal::kRiseHeight - scene.World(riser).origin[1], 0}, "risen in the finale is cut by the view's edge");
            judgeMoved(slider, {Game::FinaleGoal::kSlideX - scene.World(slider).origin[0], 0, 0}, "slid in the finale is cut by the view's edge");
        }
    }
    if (faults.empty())
        return true;
    // One fault per line, with no line break after the last.
    error.clear();
    for (const std::string& f : faults)
        error += (error.empty() ? "" : "\n") + f;
    return false;
}
} // namespace LevelSceneFrame
