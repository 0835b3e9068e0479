#include "Tools/ContentBuilder/ContentProbeBaker.h"
#include "Tools/ContentBuilder/ContentObjects.h"

#include <cmath>
#include <cstdio>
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

// The Delaunay tetrahedra of five or more positions with their inner matrices; neighbours across the
// hull are -1 and listed in hullFaces.
bool DelaunayCells(const std::vector<Vector3f>& positions, dynamic_array<Tetrahedron>& cells, std::vector<HullFace>& hullFaces,
                   std::string& error)
{
    std::vector<coordT> points;
    points.reserve(positions.size() * 3);
    for (const Vector3f& p : positions)
        points.insert(points.end(), {p.x, p.y, p.z});

    QhullSession qhull;
    qhT* qh = &qhull.state;
    const int exitCode = qh_new_qhull(qh, 3, static_cast<int>(positions.size()), points.data(), False, kQhullOptions, nullptr,
                                      qhull.messages);
    if (exitCode != 0)
    {
        error = "the light probe positions cannot be tetrahedralized (all in one plane?): " + qhull.Messages();
        return false;
    }

    // Inner tetrahedra first, in facet order; their neighbours across the hull become outer cells.
    std::map<unsigned, int32_t> cellOfFacet;
    facetT* facet = nullptr;
    FORALLfacets
    {
        if (!facet->upperdelaunay)
            cellOfFacet.emplace(facet->id, static_cast<int32_t>(cellOfFacet.size()));
    }
    cells.resize_initialized(cellOfFacet.size(), Tetrahedron{});
    FORALLfacets
    {
        if (facet->upperdelaunay)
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
            {
                if (neighbor->upperdelaunay)
                {
                    cell.neighbors[n] = -1;
                    hullFaces.push_back({cellOfFacet[facet->id], n});
                }
                else
                {
                    cell.neighbors[n] = cellOfFacet[neighbor->id];
                }
            }
            ++n;
        }
        if (v != 4 || n != 4)
        {
            error = "the light probe tetrahedralization has a cell that is not a tetrahedron";
            return false;
        }
        Vector3f p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = positions[static_cast<size_t>(cell.indices[i])];
        if (!InnerMatrix(p, cell.matrix))
        {
            error = "the light probe positions make a flat tetrahedron; move a probe off the others' plane";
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
        if (!DelaunayCells(positions, cells, hullFaces, error))
            return false;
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
