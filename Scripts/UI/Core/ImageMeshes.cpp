// The image's tiled and filled meshes: the builders whose quad count depends on the rectangle and the
// fill fraction.
#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/UI/Core/Image.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
constexpr const char* kTooManyTilesLead = "The tiled image \"";
constexpr const char* kTooManyTilesTail = "\" would need more than 65000 vertices: its tiles were grown to fit.";
// A quad is four vertices, so a count of quads times this gives the figure compared with the
// vertex limit.
constexpr double kVerticesPerTile = 4.0;

// Tiles needed to cover a span, as a double so that absurdly small tiles still count true.
double TilesAcross(float span, float tile)
{
    // A partly covered tile counts as a whole one: a span of 100 with tiles of 30 gives 3.33 and
    // so 4. An empty or inverted span, or a tile without size, gives 0 and so never divides by
    // zero.
    return span > 0.0f && tile > 0.0f ? std::ceil(static_cast<double>(span / tile)) : 0.0;
}

// A corner or edge number taken round the quad: a negative or large fillStart never indexes outside it.
int32_t CornerIndex(int32_t value)
{
    // The remainder of a negative number is negative or zero in C++, hence the added 4 and second
    // remainder: -1 gives -1, then 3, then 3, while 5 gives 1.
    return ((value % 4) + 4) % 4;
}

// Tile counts that keep the mesh within the vertex limit at about the tiles' own aspect. With a
// border the counts include the border row and column on each side.
void FitTilesWithCentre(double& across, double& up, bool bordered)
{
    // The two extra rows and columns are the border strips, which use up the budget but are not
    // tiles of the centre.
    const double extra = bordered ? 2.0 : 0.0;
    const double ratio = (across + extra) / (up + extra);
    // With across = ratio * up, a product equal to the budget means up = sqrt(budget / ratio). For
    // a budget of 10000, 400 by 100 tiles have ratio 4, so up becomes 50 and across 200. The floor
    // of one keeps a row even for extreme ratios.
    double fittedUp = std::max(1.0, std::floor(std::sqrt(Image::kTileBudget / ratio)) - extra);
    fittedUp = std::min(fittedUp, up);
    // Columns come from what the final row count leaves of the budget, so a row count that was
    // raised to 1 or lowered to the request is made good here. Neither count ends above the one
    // asked for.
    double fittedAcross = std::max(1.0, std::floor(Image::kTileBudget / (fittedUp + extra)) - extra);
    across = std::min(fittedAcross, across);
    up = fittedUp;
}

// The border pieces alone: two per row and two per column, shared out in proportion.
void FitBorderTiles(double& across, double& up)
{
    // A row or a column costs two quads, one on each side, so half the budget is the number of
    // rows and columns together. With a limit of 100, 300 across and 100 up become 75 and 25.
    const double limit = Image::kBorderOnlyTileBudget / 2.0;
    const double total = across + up;
    const double fittedUp = std::floor(limit * up / total);
    across = std::floor(limit * across / total);
    up = fittedUp;
}

// Keeps the fraction of a span and of its UVs that grows from the near end, or from the far one.
void CutAlongAxis(float& low, float& high, float& uvLow, float& uvHigh, float fraction, bool fromFar)
{
    // Positions and UVs are cut by the same fraction, so the picture is cropped and not squeezed.
    // From 0 to 200 with fraction 0.25, the near end keeps 0 to 50 and the far end 150 to 200.
    const float uvSpan = (uvHigh - uvLow) * fraction;
    if (fromFar)
    {
        low = high - (high - low) * fraction;
        uvLow = uvHigh - uvSpan;
    }
    else
    {
        high = low + (high - low) * fraction;
        uvHigh = uvLow + uvSpan;
    }
}

// Tile index's span along an axis of the tiled region; a tile past the region's end is cut there
// and its UV end cut in proportion (left as it was for a whole tile).
void TileSpan(float regionMin, float regionMax, float tile, int32_t index, float uvMin, float uvMax, float& p1, float& p2,
              float& clippedUv)
{
    // Both edges are computed from the index instead of being added up, so a tile's end and the
    // next tile's start come from the same product and leave no seam.
    p1 = regionMin + static_cast<float>(index) * tile;
    p2 = regionMin + static_cast<float>(index + 1) * tile;
    if (p2 > regionMax)
    {
        // This must run before p2 is cut, since it needs the full tile length. In a region from 0
        // to 100, tile 3 of size 30 runs from 90 to 120, so it keeps a third of its UV span. The
        // caller has to preset clippedUv because a whole tile does not write it.
        clippedUv = uvMin + (uvMax - uvMin) * (regionMax - p1) / (p2 - p1);
        p2 = regionMax;
    }
}

Vector2 Shifted(float x, float y, Rect rect)
{
    // The tiled builder works from the rectangle's lower left corner as zero; this adds the
    // rectangle's own position last.
    return Vector2(x + rect.GetX(), y + rect.GetY());
}
} // namespace

// --- tiled ------------------------------------------------------------------------------------------
void Image::BuildTiledMesh(VertexHelper* helper)
{
    // Sizes and UVs are gathered first, then one of two ways is taken: real quads for the tiles,
    // border strips and corners, or a single quad that leaves the repetition to the texture.
    Sprite* sprite = ShownSprite();
    const bool hasSprite = TavixEngine::Object::IsAlive(sprite);
    Vector4 outer = Vector4::Zero();
    Vector4 inner = Vector4::Zero();
    Vector4 border = Vector4::Zero();
    // Without a sprite the tile takes this default size and all UVs and borders stay zero.
    Vector2 spriteSize(kDefaultPixelsPerUnit, kDefaultPixelsPerUnit);
    if (hasSprite)
    {
        outer = Sprites::DataUtility::GetOuterUV(sprite);
        inner = Sprites::DataUtility::GetInnerUV(sprite);
        border = sprite->get_border();
        spriteSize = sprite->get_rect().GetSize();
    }
    const Rect rect = GetPixelSnappedRect();
    const float ppu = SpritePixelsPerCanvasUnit();
    // The repeated part is the sprite without its borders, in canvas units: 64 pixels with borders
    // of 12 and 12 at a ratio of 1 give a tile of 40. This has to precede the next assignment to
    // border, which is still in sprite pixels here.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    // From here on border is in canvas units and fitted to the rectangle, so the region bounds
    // below are built from it and not from the sprite's raw border.
    border = ShrinkBordersToFit(border / ppu, rect);
    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    const float xMin = border.x;
    const float xMax = rect.GetWidth() - border.z;
    const float yMin = border.y;
    const float yMax = rect.GetHeight() - border.w;
    helper->Clear();
    const Color32 color = QuadColor(); // the same for every tile of one build
    // Holds the upper UV end of the current tile; TileSpan lowers it only for a tile that is cut.
    Vector2 clipped = uvMax;
    // A sprite whose borders take up its whole width or height has no middle to repeat, so one
    // tile is stretched over the region on that axis.
    if (tileWidth <= 0.0f)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0.0f)
        tileHeight = yMax - yMin;

    const bool bordered = HasSpriteBorder();
    Texture2D* texture = hasSprite ? sprite->get_texture() : nullptr;
    // The wrap mode is read only from a live texture; with none, the image counts as not
    // repeating.
    const bool repeats = TavixEngine::Object::IsAlive(texture) && VortanCallVirtual<&Texture::get_wrapMode>(texture) == kRepeatWrap;
    // Repeat wrapping works on the whole texture, so it cannot repeat just the middle of a
    // bordered sprite or one sprite within a packed texture. Those cases, and textures that do not
    // repeat, need a quad per tile.
    if (hasSprite && (bordered || sprite->get_packed() || !repeats))
    {
        double across = 0.0;
        double up = 0.0;
        // With neither centre nor border both counts stay 0, and the mesh is left empty by the
        // return below.
        if (drawCenter || bordered)
        {
            across = TilesAcross(xMax - xMin, tileWidth);
            up = TilesAcross(yMax - yMin, tileHeight);
            // The total counts border strips and corners too. For 10 by 5 bordered tiles, the
            // centre case gives 12 * 7 = 84 quads or 336 vertices, and the border alone (10 + 5 +
            // 2) * 2 = 34 quads or 136 vertices.
            const double vertices = drawCenter ? (bordered ? (across + 2.0) * (up + 2.0) : across * up) * kVerticesPerTile
                                               : (across + up + 2.0) * 2.0 * kVerticesPerTile;
            if (vertices > kMaxTiledVertices)
            {
                System::String* name = System::String::Concat(System::String::New(kTooManyTilesLead), get_name());
                Debug::LogErrorWithContext(System::String::Concat(name, System::String::New(kTooManyTilesTail)), this);
                if (drawCenter)
                    FitTilesWithCentre(across, up, bordered);
                else
                    FitBorderTiles(across, up);
                // The tile size is derived again from the reduced counts; with the old size the
                // tiles would stop short of the far edges.
                tileWidth = (xMax - xMin) / static_cast<float>(across);
                tileHeight = (yMax - yMin) / static_cast<float>(up);
            }
        }
        // The conversion waits until the counts are fitted, because a double beyond the int32_t
        // range has no defined conversion.
        const int32_t columns = static_cast<int32_t>(across);
        const int32_t rows = static_cast<int32_t>(up);

        if (drawCenter)
        {
            for (int32_t j = 0; j < rows; ++j)
            {
                float y1, y2;
                TileSpan(yMin, yMax, tileHeight, j, uvMin.y, uvMax.y, y1, y2, clipped.y);
                // The last column of the row before may have left a cut value here. The vertical
                // end needs no such reset within the loop, as rows run upwards and a cut comes at
                // the end.
                clipped.x = uvMax.x;
                for (int32_t i = 0; i < columns; ++i)
                {
                    float x1, x2;
                    TileSpan(xMin, xMax, tileWidth, i, uvMin.x, uvMax.x, x1, x2, clipped.x);
                    AddQuadCorners(helper, Shifted(x1, y1, rect), Shifted(x2, y2, rect), color, uvMin, clipped);
                }
            }
        }
        // What follows draws the border alone, so an unbordered sprite is finished here.
        if (!bordered)
            return;

        // The centre loops may have left both UV ends cut, which would crop the side strips from
        // their first row on.
        clipped = uvMax;
        for (int32_t j = 0; j < rows; ++j)
        {
            float y1, y2;
            TileSpan(yMin, yMax, tileHeight, j, uvMin.y, uvMax.y, y1, y2, clipped.y);
            // The left strip takes its UVs from the sprite's outer edge to the inner one and
            // repeats vertically; the right strip mirrors this from the inner edge outwards.
            AddQuadCorners(helper, Shifted(0.0f, y1, rect), Shifted(xMin, y2, rect), color, Vector2(outer.x, uvMin.y),
                           Vector2(uvMin.x, clipped.y));
            AddQuadCorners(helper, Shifted(xMax, y1, rect), Shifted(rect.GetWidth(), y2, rect), color,
                           Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clipped.y));
        }
        clipped = uvMax;
        for (int32_t i = 0; i < columns; ++i)
        {
            float x1, x2;
            TileSpan(xMin, xMax, tileWidth, i, uvMin.x, uvMax.x, x1, x2, clipped.x);
            // The bottom and top strips repeat horizontally, so their x UVs follow the tile cut
            // while their y UVs span the border.
            AddQuadCorners(helper, Shifted(x1, 0.0f, rect), Shifted(x2, yMin, rect), color, Vector2(uvMin.x, outer.y),
                           Vector2(clipped.x, uvMin.y));
            AddQuadCorners(helper, Shifted(x1, yMax, rect), Shifted(x2, rect.GetHeight(), rect), color,
                           Vector2(uvMin.x, uvMax.y), Vector2(clipped.x, outer.w));
        }
        // The corners are drawn once and not repeated: bottom left, bottom right, top left, top
        // right.
        AddQuadCorners(helper, Shifted(0.0f, 0.0f, rect), Shifted(xMin, yMin, rect), color, Vector2(outer.x, outer.y),
                       Vector2(uvMin.x, uvMin.y));
        AddQuadCorners(helper, Shifted(xMax, 0.0f, rect), Shifted(rect.GetWidth(), yMin, rect), color,
                       Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
        AddQuadCorners(helper, Shifted(0.0f, yMax, rect), Shifted(xMin, rect.GetHeight(), rect), color,
                       Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
        AddQuadCorners(helper, Shifted(xMax, yMax, rect), Shifted(rect.GetWidth(), rect.GetHeight(), rect), color,
                       Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
        return;
    }

    // One quad whose UVs run past 1: the texture's repeat wrap does the tiling.
    if (!drawCenter)
        return;
    // The scale is the number of tiles that fit: a region of 300 with tiles of 100 turns UVs 0 to
    // 1 into 0 to 3. A tile size is still zero here when the region itself is, and the test avoids
    // that division.
    const Vector2 scale(tileWidth != 0.0f ? (xMax - xMin) / tileWidth : 0.0f, tileHeight != 0.0f ? (yMax - yMin) / tileHeight : 0.0f);
    AddQuadCorners(helper, Shifted(xMin, yMin, rect), Shifted(xMax, yMax, rect), color,
                   Vector2(uvMin.x * scale.x, uvMin.y * scale.y), Vector2(uvMax.x * scale.x, uvMax.y * scale.y));
}

// --- filled -----------------------------------------------------------------------------------------
void Image::SetPartQuad(Vector4 bounds, Vector4 uvBounds, float fx0, float fx1, float fy0, float fy1)
{
    // Refills the shared scratch arrays with the part of the image between the given fractions, in
    // the order bottom left, top left, top right, bottom right. SweepCut alters these arrays in
    // place, so they must be refilled before the next part is cut. EnsureScratch has to have run,
    // and z keeps the zero set by BuildFilledMesh.
    Vector3* xy = s_CornerPositions->Data();
    Vector3* uv = s_CornerUvs->Data();
    xy[0].x = xy[1].x = Mathf::LerpClamped(bounds.x, bounds.z, fx0);
    xy[2].x = xy[3].x = Mathf::LerpClamped(bounds.x, bounds.z, fx1);
    xy[0].y = xy[3].y = Mathf::LerpClamped(bounds.y, bounds.w, fy0);
    xy[1].y = xy[2].y = Mathf::LerpClamped(bounds.y, bounds.w, fy1);
    // The UVs use the same fractions as the positions, which keeps the texture in place across the
    // parts.
    uv[0].x = uv[1].x = Mathf::LerpClamped(uvBounds.x, uvBounds.z, fx0);
    uv[2].x = uv[3].x = Mathf::LerpClamped(uvBounds.x, uvBounds.z, fx1);
    uv[0].y = uv[3].y = Mathf::LerpClamped(uvBounds.y, uvBounds.w, fy0);
    uv[1].y = uv[2].y = Mathf::LerpClamped(uvBounds.y, uvBounds.w, fy1);
}

// Straight fills trim the rectangle and its UVs and give one quad. Sweeps divide the image into
// one, two or four parts that meet at the pivot, give each its share of the fill, cut it in the
// scratch arrays and add it before the next part overwrites them.
void Image::BuildFilledMesh(VertexHelper* helper, bool keepAspectRatio)
{
    helper->Clear();
    const float a = fillFraction;
    // Written as a negated comparison so that a NaN fraction also leaves the mesh empty.
    if (!(a >= kLeastFill))
        return;
    Vector4 v = ComputeDrawBounds(keepAspectRatio);
    Sprite* sprite = ShownSprite();
    Vector4 t = TavixEngine::Object::IsAlive(sprite) ? Sprites::DataUtility::GetOuterUV(sprite) : Vector4::Zero();
    // A start of 1 fills from the right or top; other values fill from the left or bottom.
    if (fillKind == FillKind::FillAlongX)
        CutAlongAxis(v.x, v.z, t.x, t.z, a, fillStart == 1);
    else if (fillKind == FillKind::FillAlongY)
        CutAlongAxis(v.y, v.w, t.y, t.w, a, fillStart == 1);
    EnsureScratch();
    Corners* xy = s_CornerPositions;
    Corners* uv = s_CornerUvs;
    Vector3* xyData = xy->Data();
    Vector3* uvData = uv->Data();
    xyData[0] = Vector3(v.x, v.y, 0.0f);
    xyData[1] = Vector3(v.x, v.w, 0.0f);
    xyData[2] = Vector3(v.z, v.w, 0.0f);
    xyData[3] = Vector3(v.z, v.y, 0.0f);
    uvData[0] = Vector3(t.x, t.y, 0.0f);
    uvData[1] = Vector3(t.x, t.w, 0.0f);
    uvData[2] = Vector3(t.z, t.w, 0.0f);
    uvData[3] = Vector3(t.z, t.y, 0.0f);
    // The arrays already hold the finished quad for a straight fill, and a full sweep equals the
    // whole image, so the cases below see fractions below 1.
    if (a >= 1.0f || fillKind == FillKind::FillAlongX || fillKind == FillKind::FillAlongY)
    {
        AddQuadArrays(helper, xy, QuadColor(), uv);
        return;
    }
    switch (fillKind)
    {
        case FillKind::FillSweep90:
            // One quarter turn about a corner of the whole image, so the fraction is used
            // unscaled.
            if (SweepCut(xy, uv, a, sweepClockwise, CornerIndex(fillStart)))
                AddQuadArrays(helper, xy, QuadColor(), uv);
            break;
        case FillKind::FillSweep180:
            for (int32_t side = 0; side < 2; ++side)
            {
                // Starts 0 and 2 split the image into left and right halves, 1 and 3 into top and
                // bottom. This number is the side that gets the left or top half, and it swaps for
                // starts 2 and 3 so that side 0 stays first in clockwise order.
                const int32_t even = fillStart > 1 ? 1 : 0;
                float fx0 = 0.0f, fx1 = 0.0f, fy0 = 0.0f, fy1 = 0.0f;
                // Any other start leaves the four fractions at zero, which collapses the half to a
                // point.
                if (fillStart == 0 || fillStart == 2)
                {
                    fy1 = 1.0f;
                    fx0 = side == even ? 0.0f : 0.5f;
                    fx1 = side == even ? 0.5f : 1.0f;
                }
                else if (fillStart == 1 || fillStart == 3)
                {
                    fx1 = 1.0f;
                    fy0 = side == even ? 0.5f : 0.0f;
                    fy1 = side == even ? 1.0f : 0.5f;
                }
                SetPartQuad(v, t, fx0, fx1, fy0, fy1);
                // Each half covers half of the fill. At 0.75 clockwise, side 0 gets 1.5 clamped to
                // 1 and side 1 gets 0.5; anticlockwise the two shares swap.
                const float value = Mathf::ClampUnit(sweepClockwise ? a * 2.0f - static_cast<float>(side)
                                                                    : a * 2.0f - static_cast<float>(1 - side));
                // The pivot is the middle of an edge, named as a corner of the half. For start 0,
                // side 0 is the left half with corner 3, its bottom right, and side 1 the right
                // half with corner 0, its bottom left: the same point.
                if (SweepCut(xy, uv, value, sweepClockwise, CornerIndex(side + fillStart + 3)))
                    AddQuadArrays(helper, xy, QuadColor(), uv);
            }
            break;
        case FillKind::FillSweep360:
            for (int32_t c = 0; c < 4; ++c)
            {
                // Quarters run clockwise from the bottom left: 0 bottom left, 1 top left, 2 top
                // right, 3 bottom right.
                const float fx0 = c < 2 ? 0.0f : 0.5f;
                const float fy0 = c == 0 || c == 3 ? 0.0f : 0.5f;
                SetPartQuad(v, t, fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
                const float step = static_cast<float>(CornerIndex(c + fillStart));
                // The step is the quarter's place in the sweep. At 0.6 clockwise from start 0 the
                // shares are 2.4, 1.4, 0.4 and -0.6, clamped to 1, 1, 0.4 and 0, and the last
                // quarter is not drawn.
                const float value = Mathf::ClampUnit(sweepClockwise ? a * 4.0f - step : a * 4.0f - (3.0f - step));
                // Two corners on from a quarter's outer corner is the opposite one, which lies at
                // the image's centre.
                if (SweepCut(xy, uv, value, sweepClockwise, CornerIndex(c + 2)))
                    AddQuadArrays(helper, xy, QuadColor(), uv);
            }
            break;
        default: break; // a stored kind above the sweeps draws nothing
    }
}

// Cuts the quad in place along a ray from the given corner. False means there is nothing to draw;
// true means the arrays hold the piece. The corner must already be within 0 to 3, as it is used as
// an index.
bool Image::SweepCut(Corners* xy, Corners* uv, float fill, bool invert, int32_t corner)
{
    if (fill < kLeastFill)
        return false;
    // Neighbouring corners are mirror images of each other, so the same turning direction keeps
    // the opposite side of the ray at odd corners.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full, uninverted part needs no cut. An inverted full part goes on with angle 0, for which
    // the cut leaves the corners where they are.
    if (!invert && fill > kWholeSweep)
        return true;
    float angle = Mathf::ClampUnit(fill);
    // The inverted side is measured from the other edge: a fill of 0.25 puts the ray at 0.75 of
    // the quarter turn.
    if (invert)
        angle = 1.0f - angle;
    angle *= kQuarterTurn;
    const float cos = Mathf::Cos(angle);
    const float sin = Mathf::Sin(angle);
    // Positions and UVs get the same cut so the texture does not shift. The cosine and sine are
    // passed by value, so the second call starts from the unchanged pair.
    SweepCutCorners(xy, cos, sin, invert, corner);
    SweepCutCorners(uv, cos, sin, invert, corner);
    return true;
}

// Dividing by the larger of cosine and sine stretches the ray until it meets the far edge, and the
// results are fractions of the quad's width and height. At corner 0 and 30 degrees, uninverted,
// the sine becomes 0.577: corners 1 and 2 both move to the right edge at 57.7% height, leaving a
// triangle under the ray. At 60 degrees corner 1 moves to 57.7% of the top edge and four distinct
// corners remain.
void Image::SweepCutCorners(Corners* corners, float cos, float sin, bool invert, int32_t corner)
{
    Vector3* p = corners->Data();
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    // From an odd corner the next index is the horizontal neighbour, from an even one the vertical
    // neighbour, so the two branches swap the roles of i1 and i3.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            // The quotient must be taken before the sine is set to 1. The divisor is the larger
            // value, so it is not zero within a quarter turn.
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                p[i1].x = Mathf::LerpClamped(p[i0].x, p[i2].x, cos);
                p[i2].x = p[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                p[i2].y = Mathf::LerpClamped(p[i0].y, p[i2].y, sin);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            // On the exact diagonal the ray meets the opposite corner, so both fractions are 1.
            cos = 1.0f;
            sin = 1.0f;
        }
        if (!invert)
            p[i3].x = Mathf::LerpClamped(p[i0].x, p[i2].x, cos);
        else
            p[i1].y = Mathf::LerpClamped(p[i0].y, p[i2].y, sin);
        return;
    }
    if (cos > sin)
    {
        sin /= cos;
        cos = 1.0f;
        // The ray leaves through the far vertical edge, so the kept piece is a triangle and two
        // corners share one point; the line after the branches finishes moving corner 1.
        if (!invert)
        {
            p[i1].y = Mathf::LerpClamped(p[i0].y, p[i2].y, sin);
            p[i2].y = p[i1].y;
        }
    }
    else if (sin > cos)
    {
        cos /= sin;
        sin = 1.0f;
        if (invert)
        {
            p[i2].x = Mathf::LerpClamped(p[i0].x, p[i2].x, cos);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        cos = 1.0f;
        sin = 1.0f;
    }
    // The neighbour on the cut side slides to where the ray ends; the pivot itself is never
    // written.
    if (invert)
        p[i3].y = Mathf::LerpClamped(p[i0].y, p[i2].y, sin);
    else
        p[i1].x = Mathf::LerpClamped(p[i0].x, p[i2].x, cos);
}
