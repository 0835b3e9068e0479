#include "Tools/ContentBuilder/ContentProbeBaker.h"
#include "Tools/ContentBuilder/ContentObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "Runtime/GI/LightProbes.h"

namespace
{
// Tetrahedra flatter than this (|det| of their edge matrix) cannot map points to weights.
constexpr float kDegenerateVolume = 1e-6f;
// A cubic whose leading coefficient is this small against the others is solved as a quadratic.
constexpr float kVanishingCubic = 1e-6f;
// Delaunay triangulation with triangulated output. Not joggled: joggling leaves flat slivers on flat
// faces of the hull, which no barycentric map can use.
char kQhullOptions[] = "qhull d Qt Qbb";
// The lower hull of positions lifted onto a paraboloid by hand, for sets the plain Delaunay run cannot
// split: a regular grid has five or more probes on one sphere everywhere, which Qhull either refuses
// or splits with flat tetrahedra between neighbouring cubes. Each lift is moved by its own amount, so
// no five lifted points share a hyperplane; only the vertical facets over the hull's flat sides do,
// and the flat cells their merging leaves there are peeled off.
char kLiftedHullOptions[] = "qhull Qt";
// The lift's move, as a share of the squared closest spacing: far above Qhull's rounding, far below what
// would hide a probe. The cells' corners stay where the probes are.
constexpr double kLiftPerturbation = 1e-2;
// A lifted facet whose unit normal points down by less than this is vertical: it lies over a side of the
// hull. A cell's points down by more than 0.4 unless its circumcentre lies hundreds of boxes away.
constexpr double kVerticalFacet = 1e-3;
// A lifted cell whose determinant is below this share of the closest spacing cubed is flat (a cell of
// probes on a grid has at least that spacing cubed).
constexpr double kFlatLiftedCell = 1e-3;
// How far outside a hull face a probe may lie, as a share of the closest spacing, before the cells
// are taken to leave a hole.
constexpr double kHullTolerance = 1e-3;
// Units in the last place of the farthest coordinate a face may tilt by, per side over spacing.
constexpr double kRoundingReach = 8.0;

struct QhullSession
{
    qhT state;
    FILE* messages = std::tmpfile();
    QhullSession() { qh_zero(&state, messages); }
    ~QhullSession()
    {
        qh_freeqhull(&state, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(&state, &curlong, &totlong);
        if (messages != nullptr)
            std::fclose(messages);
    }
    std::string Messages() const
    {
        if (messages == nullptr)
            return {};
        std::rewind(messages);
        char buffer[512] = {};
        const size_t read = std::fread(buffer, 1, sizeof(buffer) - 1, messages);
        return std::string(buffer, read);
    }
};

// The inverse of the edge matrix (columns p0 - p3, p1 - p3, p2 - p3): maps p - p3 to w0, w1, w2.
bool InnerMatrix(const Vector3f p[4], Matrix3x4f& out)
{
    const Vector3f a = p[0] - p[3], b = p[1] - p[3], c = p[2] - p[3];
    const float det = Dot(a, Cross(b, c));
    if (!(std::fabs(det) > kDegenerateVolume))
        return false;
    // Rows of the inverse are the cross products of the other two columns over the determinant.
    const Vector3f rows[3] = {Cross(b, c) / det, Cross(c, a) / det, Cross(a, b) / det};
    for (int row = 0; row < 3; ++row)
    {
        out.Get(row, 0) = rows[row].x;
        out.Get(row, 1) = rows[row].y;
        out.Get(row, 2) = rows[row].z;
        out.Get(row, 3) = 0.0f;
    }
    return true;
}

void SetRow(Matrix3x4f& m, int row, const Vector3f& linear, float constant, float scale)
{
    m.Get(row, 0) = linear.x * scale;
    m.Get(row, 1) = linear.y * scale;
    m.Get(row, 2) = linear.z * scale;
    m.Get(row, 3) = constant * scale;
}

// The point p lies in the pushed triangle q_i = h_i + t r_i where
// (p - q0(t)) . ((q1 - q0) x (q2 - q0)) = c3 t³ + c2 t² + c1 t + c0 vanishes; c2, c1, c0 are linear in p.
void OuterCellPolynomial(const Vector3f h[3], const Vector3f r[3], Tetrahedron& cell)
{
    const Vector3f e1 = h[1] - h[0], e2 = h[2] - h[0], r1 = r[1] - r[0], r2 = r[2] - r[0];
    const Vector3f n0 = Cross(e1, e2);
    const Vector3f n1 = Cross(e1, r2) + Cross(r1, e2);
    const Vector3f n2 = Cross(r1, r2);
    const float c3 = -Dot(r[0], n2);
    const float c2 = -Dot(h[0], n2) - Dot(r[0], n1);
    const float c1 = -Dot(h[0], n1) - Dot(r[0], n0);
    const float c0 = -Dot(h[0], n0);
    const float size = Magnitude(n0) + Magnitude(n1) + Magnitude(n2);
    if (std::fabs(c3) > kVanishingCubic * size)
    {
        cell.indices[3] = kOuterCellCubic;
        const float scale = 1.0f / c3;
        SetRow(cell.matrix, 0, n2, c2, scale);
        SetRow(cell.matrix, 1, n1, c1, scale);
        SetRow(cell.matrix, 2, n0, c0, scale);
        return;
    }
    // The quadratic's formula takes the root that starts at 0 on the face when b is positive there.
    cell.indices[3] = kOuterCellQuadratic;
    const Vector3f centre = (h[0] + h[1] + h[2]) / 3.0f;
    const float scale = Dot(n1, centre) + c1 >= 0.0f ? 1.0f : -1.0f;
    SetRow(cell.matrix, 0, n2, c2, scale);
    SetRow(cell.matrix, 1, n1, c1, scale);
    SetRow(cell.matrix, 2, n0, c0, scale);
}

// An inner tetrahedron's face on the hull: the tetrahedron and the vertex opposite the face.
struct HullFace
{
    int32_t inner;
    int vertex;
};

// A fixed hash of a probe's index, in [0, 1): the same probes always give the same cells.
double HashShare(size_t index)
{
    uint32_t hash = (static_cast<uint32_t>(index) + 1u) * 2654435761u;
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 12;
    return static_cast<double>(hash >> 8) / 16777216.0;
}

// The probes' positions scaled into a unit box about their centre and lifted onto the paraboloid with
// moved lifts; `closest` gets the smallest distance between two probes.
std::vector<coordT> LiftedPoints(const std::vector<Vector3f>& positions, double& closest)
{
    Vector3f low = positions[0], high = positions[0];
    for (const Vector3f& p : positions)
    {
        low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const Vector3f extent = high - low;
    const double scale = std::max({static_cast<double>(extent.x), static_cast<double>(extent.y), static_cast<double>(extent.z), 1e-30});
    const Vector3f centre = (low + high) * 0.5f;
    std::vector<coordT> points;
    points.reserve(positions.size() * 4);
    for (const Vector3f& p : positions)
        points.insert(points.end(), {(p.x - centre.x) / scale, (p.y - centre.y) / scale, (p.z - centre.z) / scale, 0.0});
    double squaredClosest = 1.0;
    for (size_t i = 0; i < positions.size(); ++i)
        for (size_t j = i + 1; j < positions.size(); ++j)
        {
            double squared = 0.0;
            for (int k = 0; k < 3; ++k)
                squared += (points[i * 4 + k] - points[j * 4 + k]) * (points[i * 4 + k] - points[j * 4 + k]);
            if (squared > 0.0)
                squaredClosest = std::min(squaredClosest, squared);
        }
    for (size_t i = 0; i < positions.size(); ++i)
    {
        coordT* point = &points[i * 4];
        point[3] = point[0] * point[0] + point[1] * point[1] + point[2] * point[2] + kLiftPerturbation * squaredClosest * HashShare(i);
    }
    closest = std::sqrt(squaredClosest) * scale;
    return points;
}

double Determinant(const std::vector<Vector3f>& positions, const int32_t indices[4])
{
    const Vector3f p3 = positions[static_cast<size_t>(indices[3])];
    const Vector3f a = positions[static_cast<size_t>(indices[0])] - p3, b = positions[static_cast<size_t>(indices[1])] - p3,
                   c = positions[static_cast<size_t>(indices[2])] - p3;
    return static_cast<double>(Dot(a, Cross(b, c)));
}

// Flat cells on the hull come off one by one, each leaving its other faces on the hull; false when a
// flat cell is left inside.
bool PeelFlatCells(const std::vector<Vector3f>& positions, double flat, dynamic_array<Tetrahedron>& cells)
{
    std::vector<bool> gone(cells.size(), false);
    for (bool peeled = true; peeled;)
    {
        peeled = false;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            Tetrahedron& cell = cells[i];
            if (gone[i] || std::fabs(Determinant(positions, cell.indices)) > flat)
                continue;
            if (std::none_of(std::begin(cell.neighbors), std::end(cell.neighbors), [](int32_t n) { return n < 0; }))
                continue;
            gone[i] = true;
            peeled = true;
            for (int32_t n : cell.neighbors)
                if (n >= 0)
                    for (int32_t& back : cells[static_cast<size_t>(n)].neighbors)
                        if (back == static_cast<int32_t>(i))
                            back = -1;
        }
    }
    std::vector<int32_t> renumbered(cells.size(), -1);
    int32_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (gone[i])
            continue;
        if (!(std::fabs(Determinant(positions, cells[i].indices)) > flat))
            return false;
        renumbered[i] = kept++;
    }
    dynamic_array<Tetrahedron> remaining(MemoryLabel::DynamicArray);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (gone[i])
            continue;
        Tetrahedron cell = cells[i];
        for (int32_t& n : cell.neighbors)
            n = n < 0 ? -1 : renumbered[static_cast<size_t>(n)];
        remaining.push_back(cell);
    }
    cells = remaining;
    return true;
}

// Every probe on the inner side of every hull face: the cells fill the convex hull, with no hole.
bool HullIsConvex(const std::vector<Vector3f>& positions, const dynamic_array<Tetrahedron>& cells, const std::vector<HullFace>& hullFaces,
                  double tolerance)
{
    for (const HullFace& face : hullFaces)
    {
        const Tetrahedron& cell = cells[static_cast<size_t>(face.inner)];
        int32_t corner[3];
        int k = 0;
        for (int i = 0; i < 4; ++i)
            if (i != face.vertex)
                corner[k++] = cell.indices[i];
        const Vector3f h0 = positions[static_cast<size_t>(corner[0])];
        Vector3f normal = Cross(positions[static_cast<size_t>(corner[1])] - h0, positions[static_cast<size_t>(corner[2])] - h0);
        if (Dot(normal, positions[static_cast<size_t>(cell.indices[face.vertex])] - h0) > 0.0f)
            normal = normal * -1.0f;
        const Vector3f unit = NormalizeSafe(normal);
        for (const Vector3f& p : positions)
            if (static_cast<double>(Dot(unit, p - h0)) > tolerance)
                return false;
    }
    return true;
}

// The Delaunay tetrahedra of five or more positions with their inner matrices (lifted: the cells of a
// triangulation close to it); neighbours across the hull are -1 and listed in hullFaces.
bool DelaunayCells(const std::vector<Vector3f>& positions, bool lifted, dynamic_array<Tetrahedron>& cells, std::vector<HullFace>& hullFaces,
                   std::string& error)
{
    std::vector<coordT> points;
    double closest = 0.0;
    if (lifted)
        points = LiftedPoints(positions, closest);
    else
    {
        points.reserve(positions.size() * 3);
        for (const Vector3f& p : positions)
            points.insert(points.end(), {p.x, p.y, p.z});
    }

    QhullSession qhull;
    qhT* qh = &qhull.state;
    const int exitCode = qh_new_qhull(qh, lifted ? 4 : 3, static_cast<int>(positions.size()), points.data(), False,
                                      lifted ? kLiftedHullOptions : kQhullOptions, nullptr, qhull.messages);
    if (exitCode != 0)
    {
        error = "the light probe positions cannot be tetrahedralized (all in one plane?): " + qhull.Messages();
        return false;
    }
    // Without Qhull's own lifting the lower facets are those whose normal points down.
    const auto isCell = [lifted](const facetT* facet) {
        return lifted ? facet->normal[3] < -kVerticalFacet : !facet->upperdelaunay;
    };

    // Inner tetrahedra first, in facet order; their neighbours across the hull become outer cells.
    std::map<unsigned, int32_t> cellOfFacet;
    facetT* facet = nullptr;
    FORALLfacets
    {
        if (isCell(facet))
            cellOfFacet.emplace(facet->id, static_cast<int32_t>(cellOfFacet.size()));
    }
    cells.resize_initialized(cellOfFacet.size(), Tetrahedron{});
    FORALLfacets
    {
        if (!isCell(facet))
            continue;
        Tetrahedron& cell = cells[static_cast<size_t>(cellOfFacet[facet->id])];
        vertexT *vertex = nullptr, **vertexp = nullptr;
        int v = 0;
        FOREACHvertex_(facet->vertices)
        {
            if (v < 4)
                cell.indices[v] = qh_pointid(qh, vertex->point);
            ++v;
        }
        facetT *neighbor = nullptr, **neighborp = nullptr;
        int n = 0;
        FOREACHneighbor_(facet)
        {
            if (n < 4)
                cell.neighbors[n] = isCell(neighbor) ? cellOfFacet[neighbor->id] : -1;
            ++n;
        }
        if (v != 4 || n != 4)
        {
            error = "the light probe tetrahedralization has a cell that is not a tetrahedron";
            return false;
        }
    }
    if (lifted && !PeelFlatCells(positions, kFlatLiftedCell * closest * closest * closest, cells))
    {
        error = "the light probe positions make a flat tetrahedron; move a probe off the others' plane";
        return false;
    }
    for (size_t i = 0; i < cells.size(); ++i)
    {
        Tetrahedron& cell = cells[i];
        for (int n = 0; n < 4; ++n)
            if (cell.neighbors[n] < 0)
                hullFaces.push_back({static_cast<int32_t>(i), n});
        Vector3f p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = positions[static_cast<size_t>(cell.indices[k])];
        if (!InnerMatrix(p, cell.matrix))
        {
            error = "the light probe positions make a flat tetrahedron; move a probe off the others' plane";
            return false;
        }
    }
    if (lifted)
    {
        // A probe the lifted hull hid would never be interpolated.
        std::vector<bool> used(positions.size(), false);
        for (const Tetrahedron& cell : cells)
            for (int v = 0; v < 4; ++v)
                used[static_cast<size_t>(cell.indices[v])] = true;
        for (size_t i = 0; i < used.size(); ++i)
            if (!used[i])
            {
                error = "light probe " + std::to_string(i) + " is in no tetrahedron (two probes at one position?)";
                return false;
            }
        // The float positions leave a flat side only nearly flat: far from the origin a face across the
        // whole side tilts by the rounding times the side over the spacing.
        float reach = 0.0f, extent = 0.0f;
        for (const Vector3f& p : positions)
        {
            reach = std::max({reach, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            extent = std::max(extent, Magnitude(p - positions[0]));
        }
        const double rounding = kRoundingReach * std::numeric_limits<float>::epsilon() * reach * (extent / closest);
        if (!HullIsConvex(positions, cells, hullFaces, kHullTolerance * closest + rounding))
        {
            error = "the light probe tetrahedralization leaves a hole";
            return false;
        }
    }
    return true;
}
} // namespace

bool BakeLightProbes(const std::vector<Vector3f>& positions, const std::vector<SphericalHarmonicsL2>& coefficients,
                     LightProbes& probes, std::string& error)
{
    if (positions.size() < 4)
    {
        error = "light probes need at least four positions";
        return false;
    }
    if (coefficients.size() != positions.size())
    {
        error = "light probes need one set of coefficients per position";
        return false;
    }
    dynamic_array<Tetrahedron> cells(MemoryLabel::DynamicArray);
    std::vector<HullFace> hullFaces;
    if (positions.size() > 4)
    {
        // Probes on a regular grid are the common case the plain run refuses; its message is the
        // one to give only when the lifted run fails as well.
        std::string plain;
        if (!DelaunayCells(positions, false, cells, hullFaces, plain))
        {
            cells.clear();
            hullFaces.clear();
            std::string lifted;
            if (!DelaunayCells(positions, true, cells, hullFaces, lifted))
            {
                error = plain;
                return false;
            }
        }
    }
    else
    {
        // Four probes are one tetrahedron (Qhull's Delaunay needs five).
        Tetrahedron cell;
        Vector3f p[4];
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = i;
            cell.neighbors[i] = -1;
            p[i] = positions[static_cast<size_t>(i)];
            hullFaces.push_back({0, i});
        }
        if (!InnerMatrix(p, cell.matrix))
        {
            error = "the light probe positions make a flat tetrahedron; move a probe off the others' plane";
            return false;
        }
        cells.push_back(cell);
    }

    // Outer cells: the hull triangle wound so that (h2 - h0) x (h1 - h0) points outward.
    dynamic_array<Vector3f> rays(MemoryLabel::DynamicArray);
    rays.resize_initialized(positions.size(), Vector3f(0, 0, 0));
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int>>> cellsOfEdge;
    const size_t firstOuter = cells.size();
    for (const HullFace& face : hullFaces)
    {
        Tetrahedron& inner = cells[static_cast<size_t>(face.inner)];
        Tetrahedron outer;
        int k = 0;
        for (int i = 0; i < 4; ++i)
            if (i != face.vertex)
                outer.indices[k++] = inner.indices[i];
        const Vector3f apex = positions[static_cast<size_t>(inner.indices[face.vertex])];
        const Vector3f h0 = positions[static_cast<size_t>(outer.indices[0])];
        Vector3f normal = Cross(positions[static_cast<size_t>(outer.indices[2])] - h0, positions[static_cast<size_t>(outer.indices[1])] - h0);
        if (Dot(normal, apex - h0) > 0.0f)
        {
            std::swap(outer.indices[1], outer.indices[2]);
            normal = normal * -1.0f;
        }
        outer.neighbors[3] = face.inner;
        const int32_t index = static_cast<int32_t>(cells.size());
        inner.neighbors[face.vertex] = index;
        const Vector3f unit = NormalizeSafe(normal);
        for (int i = 0; i < 3; ++i)
        {
            rays[static_cast<size_t>(outer.indices[i])] += unit;
            const int32_t a = outer.indices[(i + 1) % 3], b = outer.indices[(i + 2) % 3];
            cellsOfEdge[{std::min(a, b), std::max(a, b)}].push_back({index, i});
        }
        cells.push_back(outer);
    }
    for (const auto& [edge, sharing] : cellsOfEdge)
    {
        if (sharing.size() != 2)
        {
            error = "the light probe hull is not closed";
            return false;
        }
        cells[static_cast<size_t>(sharing[0].first)].neighbors[sharing[0].second] = sharing[1].first;
        cells[static_cast<size_t>(sharing[1].first)].neighbors[sharing[1].second] = sharing[0].first;
    }
    for (Vector3f& ray : rays)
        if (SqrMagnitude(ray) > 0.0f)
            ray = NormalizeSafe(ray);
    for (size_t i = firstOuter; i < cells.size(); ++i)
    {
        Tetrahedron& outer = cells[i];
        Vector3f h[3], r[3];
        for (int v = 0; v < 3; ++v)
        {
            h[v] = positions[static_cast<size_t>(outer.indices[v])];
            r[v] = rays[static_cast<size_t>(outer.indices[v])];
        }
        OuterCellPolynomial(h, r, outer);
    }

    LightProbeData& data = probes.GetData();
    data.m_Positions.assign(positions.data(), positions.data() + positions.size());
    data.m_Tetrahedralization.m_Tetrahedra = cells;
    data.m_Tetrahedralization.m_HullRays = rays;
    probes.GetBakedCoefficients().assign(coefficients.data(), coefficients.data() + coefficients.size());
    probes.GetBakedLightOcclusion().resize_initialized(positions.size(), LightProbeOcclusion{});
    probes.BuildProbeSetLookup();
    probes.NotifyChanged();
    error.clear();
    return true;
}

bool BakeContentLightProbes(const JsonValue& json, LightProbes& probes, std::string& error)
{
    if (!json.IsArray())
    {
        error = "\"probes\" lists the light probes (an array)";
        return false;
    }
    std::vector<Vector3f> positions;
    std::vector<SphericalHarmonicsL2> coefficients;
    for (unsigned i = 0; i < json.Size(); ++i)
    {
        const JsonValue& probe = json[i];
        const std::string where = "probe " + std::to_string(i);
        float position[3];
        if (!probe.IsObject() || !probe.HasMember("position") || !ReadJsonNumbers(probe["position"], position, 3))
        {
            error = where + ": \"position\" is three numbers";
            return false;
        }
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        float color[3];
        if (probe.HasMember("sh"))
        {
            if (!ReadJsonNumbers(probe["sh"], sh.sh, SphericalHarmonicsL2::kFloatCount))
            {
                error = where + ": \"sh\" is 27 numbers (red, green, blue)";
                return false;
            }
        }
        else if (probe.HasMember("color") && ReadJsonNumbers(probe["color"], color, 3))
        {
            sh.AddAmbient(ColorRGBAf(color[0], color[1], color[2], 1.0f));
        }
        else
        {
            error = where + ": give \"sh\" (27 numbers) or \"color\" (three numbers)";
            return false;
        }
        positions.push_back(Vector3f(position[0], position[1], position[2]));
        coefficients.push_back(sh);
    }
    return BakeLightProbes(positions, coefficients, probes, error);
}
