/*
 * Turns the level's triangles into a tile cache and a Detour navigation mesh. BuildNavMesh drives
 * everything: it checks the settings, merges the input meshes into one triangle soup, fixes the
 * grid, sorts triangles into tiles, voxelises each tile into compressed floor layers, and only
 * then sizes and fills the cache and builds polygons from it. Each step reports failure as text,
 * with an empty string meaning success, and the first failure ends the build. Grid carries the
 * settings converted to cells, and ValidateSettings must pass before those conversions can be
 * relied on.
 */
#include "engine/nav/detail/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::nav {

namespace {

// Tile layers stacked in one column, summed over the level, never exceed this many polygon
// reference bits: Detour here packs tile, polygon and a >= 10-bit salt into 32 bits.
constexpr int kTileAndPolyBits = 22;
// Scratch for one tile rebuild; grows by itself when a tile needs more (see TileAllocator).
constexpr std::size_t kScratchBytes = 64 * 1024;

/// Collects Recast's error messages so a failed step can say why.
class BuildContext final : public rcContext {
public:
    // Passing true switches logging on in the base class; with it off, doLog would not be called
    // and errors would stay empty.
    BuildContext() : rcContext(true) {}
    std::string errors;

protected:
    // One context serves every tile of a bake and errors is not cleared in between, so later
    // messages are appended after earlier ones.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<std::size_t>(len));
    }
};

// Recast objects come from Recast's own allocator and must go back through the matching free
// function, not delete.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct LayerSetDeleter {
    void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};
// Layer bytes are allocated by Detour, and the tile cache later frees the same pointer with
// dtFree, so the owner used until then must do likewise.
struct DetourBytesDeleter {
    void operator()(unsigned char* p) const { dtFree(p); }
};
using LayerBlob = std::unique_ptr<unsigned char, DetourBytesDeleter>;

// Owns one compressed layer between RasterizeTile and the tile cache. The size travels with the
// bytes because addTile needs both.
struct CompressedLayer {
    LayerBlob data;
    int size = 0;
};

/// All input triangles in one indexed soup, with each triangle's area id.
struct TriangleSoup {
    std::vector<float> verts;         // x, y, z per vertex
    std::vector<int> tris;            // 3 per triangle
    std::vector<unsigned char> areas; // RC_WALKABLE_AREA or RC_NULL_AREA per triangle
    // Bounds of the vertices of every mesh that has triangles. BuildNavMesh later lowers bmin[1],
    // and from then on bmin is the grid origin rather than the exact minimum.
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
};

/// Derived grid quantities, in cells unless named otherwise.
struct Grid {
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0, border = 0;
    // MakeGrid leaves tilesX and tilesZ at 0, since they depend on the level's extent;
    // BuildNavMesh fills them in before any tile is bucketed.
    int tileSize = 0, tilesX = 0, tilesZ = 0;
    float tileWorld = 0;  // metres
};

// Height and radius round up and climb rounds down, so the grid never grants an agent more than
// the settings allow. With 0.25 m cells, a height of 1.8 m becomes 8 cells (7.2), a climb of 0.4 m
// becomes 1 (1.6), and a radius of 0.6 m becomes 3 (2.4), which gives a border of 6.
Grid MakeGrid(const NavBuildSettings& s) {
    Grid g;
    g.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
    g.walkableClimb = int(std::floor(s.agentClimb / s.cellHeight));
    g.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    // Three cells beyond the erosion radius keep the tile's own edge unaffected by what the
    // filters and erosion do at the heightfield's edge.
    g.border = g.walkableRadius + 3;
    g.tileSize = s.tileSize;
    g.tileWorld = float(s.tileSize) * s.cellSize;
    return g;
}

bool Finite(float v) { return std::isfinite(v); }

// The index is printed even when there is a name, so two meshes with the same name can still be
// told apart.
std::string MeshLabel(const NavMeshInput& m, std::size_t index) {
    return m.name.empty() ? fmt::format("mesh #{}", index) : fmt::format("mesh '{}' (#{})", m.name, index);
}

// Validates and appends the meshes one at a time. A mesh is checked completely before any of its
// data is added, but meshes before a faulty one are already in the soup, so the soup is of no use
// after an error.
std::string BuildSoup(const NavGeometry& geometry, const NavBuildSettings& s, TriangleSoup& soup) {
    const auto& meshes = geometry.Meshes();
    std::size_t walkableTris = 0;
    bool any = false;
    for (std::size_t mi = 0; mi < meshes.size(); ++mi) {
        const NavMeshInput& m = meshes[mi];
        if (m.indices.size() % 3 != 0) {
            return fmt::format("{}: {} indices is not a whole number of triangles", MeshLabel(m, mi),
                               m.indices.size());
        }
        // A NaN or infinity could reach the bounds, and through them the grid origin and the tile
        // counts.
        for (std::size_t vi = 0; vi < m.vertices.size(); ++vi) {
            const Vec3 v = m.vertices[vi];
            if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z)) {
                return fmt::format("{}: vertex {} is not a finite position", MeshLabel(m, mi), vi);
            }
        }
        // Later code reads vertices through these indices without a range check, so a bad index
        // has to be caught here.
        for (std::size_t ii = 0; ii < m.indices.size(); ++ii) {
            if (m.indices[ii] >= m.vertices.size()) {
                return fmt::format("{}: triangle {} uses vertex {}, but the mesh has {} vertices",
                                   MeshLabel(m, mi), ii / 3, m.indices[ii], m.vertices.size());
            }
        }
        // Skipped only after validation, and before its vertices could enlarge the bounds and add
        // empty tiles.
        if (m.indices.empty()) continue;
        // Keeps every vertex number in the soup within int, the type that base and tris use.
        if (soup.verts.size() / 3 + m.vertices.size() > std::size_t(1) << 30) {
            return fmt::format("{}: the level has more than 2^30 vertices", MeshLabel(m, mi));
        }

        // Shifts a mesh's own indices to their place in the soup: after a first mesh of 4
        // vertices, index 2 of the second mesh becomes 6.
        const int base = int(soup.verts.size() / 3);
        for (const Vec3& v : m.vertices) {
            soup.verts.insert(soup.verts.end(), {v.x, v.y, v.z});
            // The first vertex seeds the bounds. Starting from the zeros in the struct would
            // stretch them to the world origin for a level that lies far from it.
            if (!any) {
                soup.bmin[0] = soup.bmax[0] = v.x;
                soup.bmin[1] = soup.bmax[1] = v.y;
                soup.bmin[2] = soup.bmax[2] = v.z;
                any = true;
            }
            soup.bmin[0] = std::min(soup.bmin[0], v.x);
            soup.bmin[1] = std::min(soup.bmin[1], v.y);
            soup.bmin[2] = std::min(soup.bmin[2], v.z);
            soup.bmax[0] = std::max(soup.bmax[0], v.x);
            soup.bmax[1] = std::max(soup.bmax[1], v.y);
            soup.bmax[2] = std::max(soup.bmax[2], v.z);
        }
        const std::size_t firstTri = soup.tris.size() / 3;
        for (std::uint32_t idx : m.indices) soup.tris.push_back(base + int(idx));
        const std::size_t nt = m.indices.size() / 3;
        // New triangles start as blocking, because the marking call below writes only the faces
        // that pass the slope test. Meshes of any other surface keep this value and still get
        // voxelised as solid matter.
        soup.areas.resize(firstTri + nt, RC_NULL_AREA);
        if (m.surface == NavSurface::Walkable) {
            // Marks faces flatter than the slope limit; the rest stay RC_NULL_AREA and block.
            rcMarkWalkableTriangles(nullptr, s.maxSlopeDeg, soup.verts.data(), int(soup.verts.size() / 3),
                                    soup.tris.data() + firstTri * 3, int(nt), soup.areas.data() + firstTri);
            // Counts every triangle of a walkable mesh, steep ones included. A level whose
            // walkable meshes are all too steep passes the check below and is reported by
            // BuildNavMesh when no layer comes out.
            walkableTris += nt;
        }
    }
    if (walkableTris == 0) return "the level has no walkable geometry (no triangles marked walkable)";
    return {};
}

/// Which triangles may touch each tile's heightfield (the tile grown by its border).
std::vector<std::vector<int>> BucketTriangles(const TriangleSoup& soup, const Grid& g) {
    // Indexed by z * tilesX + x, the same formula BuildNavMesh uses to read it. Each bucket holds
    // its triangle numbers in ascending order, so rasterising order follows input order.
    std::vector<std::vector<int>> buckets(std::size_t(g.tilesX) * std::size_t(g.tilesZ));
    // tileWorld / tileSize is the cell size again, so pad is the border in metres, matching the
    // pad in RasterizeTile.
    const float pad = float(g.border) * (g.tileWorld / float(g.tileSize));
    const int nt = int(soup.tris.size() / 3);
    for (int t = 0; t < nt; ++t) {
        float minx = 1e30f, maxx = -1e30f, minz = 1e30f, maxz = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v = &soup.verts[std::size_t(soup.tris[std::size_t(t) * 3 + std::size_t(k)]) * 3];
            minx = std::min(minx, v[0]);
            maxx = std::max(maxx, v[0]);
            minz = std::min(minz, v[2]);
            maxz = std::max(maxz, v[2]);
        }
        // The clamp catches padding that reaches past the level, which gives index -1 on the near
        // side, and a point exactly on the far edge, which can give index count.
        auto cell = [&](float w, float origin, int count) {
            return std::clamp(int(std::floor((w - origin) / g.tileWorld)), 0, count - 1);
        };
        // With 16 m tiles from origin 0 and a pad of 1.5 m, a triangle from x = 17 to 20 spans
        // 15.5 to 21.5 and goes to tiles 0 and 1: it lies in tile 1 but reaches into the border of
        // tile 0.
        const int x0 = cell(minx - pad, soup.bmin[0], g.tilesX), x1 = cell(maxx + pad, soup.bmin[0], g.tilesX);
        const int z0 = cell(minz - pad, soup.bmin[2], g.tilesZ), z1 = cell(maxz + pad, soup.bmin[2], g.tilesZ);
        // This tests the bounding box only, so a slanted triangle can land in a tile it does not
        // touch; the rasteriser clips it to the heightfield, which costs time but changes nothing.
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) buckets[std::size_t(z) * std::size_t(g.tilesX) + std::size_t(x)].push_back(t);
    }
    return buckets;
}

/// Voxelises one tile and appends its compressed floor layers.
std::string RasterizeTile(BuildContext& ctx, const TriangleSoup& soup, const std::vector<int>& triIds,
                          const NavBuildSettings& s, const Grid& g, int tx, int tz, TileCompressor& comp,
                          std::vector<CompressedLayer>& out, NavBuildStats& stats) {
    // Side of the heightfield in cells, with the border on both sides: a tile of 64 with a border
    // of 6 gives 76.
    const int size = g.tileSize + 2 * g.border;
    float bmin[3], bmax[3];
    const float pad = float(g.border) * s.cellSize;
    bmin[0] = soup.bmin[0] + float(tx) * g.tileWorld - pad;
    // Every tile uses the same vertical origin, so heights in neighbouring tiles count from the
    // same level and meet at the seams.
    bmin[1] = soup.bmin[1];
    bmin[2] = soup.bmin[2] + float(tz) * g.tileWorld - pad;
    bmax[0] = soup.bmin[0] + float(tx + 1) * g.tileWorld + pad;
    // Headroom above the highest input so a floor at the very top keeps its clearance.
    bmax[1] = soup.bmax[1] + s.agentHeight;
    bmax[2] = soup.bmin[2] + float(tz + 1) * g.tileWorld + pad;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, size, size, bmin, bmax, s.cellSize, s.cellHeight)) {
        return fmt::format("tile ({}, {}): out of memory for the heightfield", tx, tz);
    }
    // Only the triangle indices and areas are picked out for this tile; the indices still refer to
    // the whole soup's vertex array, which is passed unchanged.
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    tris.reserve(triIds.size() * 3);
    areas.reserve(triIds.size());
    for (int t : triIds) {
        for (int k = 0; k < 3; ++k) tris.push_back(soup.tris[std::size_t(t) * 3 + std::size_t(k)]);
        areas.push_back(soup.areas[std::size_t(t)]);
    }
    // Spans closer than the climb height merge, keeping the walkable flag of the higher one.
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), int(soup.verts.size() / 3), tris.data(), areas.data(),
                              int(areas.size()), *hf, g.walkableClimb)) {
        return fmt::format("tile ({}, {}): rasterising failed: {}", tx, tz, ctx.errors);
    }
    // The order matters. The first pass makes low steps walkable again, so it has to run before
    // the ledge and headroom passes; run after them, it could restore spans they had just ruled
    // out.
    rcFilterLowHangingWalkableObstacles(&ctx, g.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *hf, *chf)) {
        return fmt::format("tile ({}, {}): compacting the heightfield failed: {}", tx, tz, ctx.errors);
    }
    // Nothing below reads the solid heightfield, so its memory is returned before the remaining
    // steps allocate theirs.
    hf.reset();
    if (!rcErodeWalkableArea(&ctx, g.walkableRadius, *chf)) {
        return fmt::format("tile ({}, {}): eroding by the agent radius failed: {}", tx, tz, ctx.errors);
    }
    std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> lset(rcAllocHeightfieldLayerSet());
    // Splits floors that lie above each other, such as a bridge and the road under it, into
    // separate layers. Passing the border makes Recast cut it off, so each layer covers just the
    // tile's own cells.
    if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, g.border, g.walkableHeight, *lset)) {
        return fmt::format("tile ({}, {}): splitting into floor layers failed: {}", tx, tz, ctx.errors);
    }
    for (int i = 0; i < lset->nlayers; ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // Detour's tile grid calls its second axis y, which is world z here; the miny and maxy
        // fields below follow the same convention.
        header.ty = tz;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // For a floor at y = 0 with cellHeight 0.2, the grid starts at -0.1, the floor rounds up
        // to the boundary at 0.1, and taking off half a cell brings it back to 0. Both bounds must
        // move together, or the layer's height range would change.
        header.bmin[1] -= 0.5f * s.cellHeight;  // see the grid origin in BuildNavMesh
        header.bmax[1] -= 0.5f * s.cellHeight;
        // The narrowing to one byte loses nothing, because ValidateSettings limits the tile with
        // its border to 255 cells.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        const dtStatus st = dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas, layer.cons, &data,
                                                  &dataSize);
        // No LayerBlob owns data yet at this point, so the error path frees it by hand.
        if (dtStatusFailed(st)) {
            dtFree(data);
            return fmt::format("tile ({}, {}) layer {}: compressing failed (status {:#x})", tx, tz, i, st);
        }
        // Three bytes per cell: one each in heights, areas and cons.
        stats.rawLayerBytes += std::size_t(layer.width) * std::size_t(layer.height) * 3;
        stats.compressedLayerBytes += std::size_t(dataSize);
        out.push_back({LayerBlob(data), dataSize});
    }
    return {};
}

}  // namespace

// Returns the message for the first bad setting, or an empty string. The order counts: cell sizes
// are checked before anything is divided by them, and the radius is bounded before MakeGrid turns
// it into an int.
std::string ValidateSettings(const NavBuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0; };
    if (!positive(s.cellSize)) return fmt::format("cellSize {} must be > 0", s.cellSize);
    if (!positive(s.cellHeight)) return fmt::format("cellHeight {} must be > 0", s.cellHeight);
    if (!nonNegative(s.agentRadius)) return fmt::format("agentRadius {} must be >= 0", s.agentRadius);
    if (!nonNegative(s.agentClimb)) return fmt::format("agentClimb {} must be >= 0", s.agentClimb);
    if (!nonNegative(s.edgeMaxError)) return fmt::format("edgeMaxError {} must be >= 0", s.edgeMaxError);
    // Rounds the way MakeGrid does, so 0.5 m over cells of 0.2 m is 2.5, counts as 3 and passes.
    if (!positive(s.agentHeight) || std::ceil(s.agentHeight / s.cellHeight) < 3) {
        return fmt::format("agentHeight {} must be at least 3 cells of cellHeight {}", s.agentHeight,
                           s.cellHeight);
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected
    // too.
    if (!(s.maxSlopeDeg > 0 && s.maxSlopeDeg < 90)) {
        return fmt::format("maxSlopeDeg {} must lie in (0, 90)", s.maxSlopeDeg);
    }
    // At the limit of 60 cells the border is 63, which still leaves tile sizes from 8 to 129 for
    // the next check.
    if (s.agentRadius / s.cellSize > 60) {
        return fmt::format("agentRadius {} is more than 60 cells of cellSize {}", s.agentRadius, s.cellSize);
    }
    const Grid g = MakeGrid(s);
    // The upper limit comes from the byte-sized width and height in the layer header. With a
    // border of 6, tileSize may run from 8 to 243.
    if (s.tileSize < 8 || s.tileSize + 2 * g.border > 255) {
        return fmt::format("tileSize {} plus twice the border of {} cells must lie in [{}, 255] cells",
                           s.tileSize, g.border, 8 + 2 * g.border);
    }
    if (s.maxAgents < 1) return fmt::format("maxAgents {} must be >= 1", s.maxAgents);
    // Detour's obstacle references hold the obstacle's index in 16 bits.
    if (s.maxObstacles < 1 || s.maxObstacles > 65535) {
        return fmt::format("maxObstacles {} must lie in [1, 65535]", s.maxObstacles);
    }
    const Vec3 e = s.nearestSearchHalfExtents;
    if (!positive(e.x) || !positive(e.y) || !positive(e.z)) {
        return "nearestSearchHalfExtents must be > 0 on every axis";
    }
    return {};
}

// Returns an empty string on success. After a failure, out may be partly filled and should be
// discarded. The byte and polygon counts in stats are added to, not set, so the caller has to pass
// in fresh stats.
std::string BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& s, NavMeshData& out,
                         NavBuildStats& stats) {
    if (std::string e = ValidateSettings(s); !e.empty()) return "settings: " + e;
    TriangleSoup soup;
    if (std::string e = BuildSoup(geometry, s, soup); !e.empty()) return e;

    // Recast puts the top of a flat surface at the first cell boundary above it, a whole
    // cell high when the surface lies on a boundary. Starting the grid half a cell below a
    // boundary and declaring the layers half a cell lower (RasterizeTile) puts floors whose
    // height is a multiple of cellHeight exactly where they are, and others within half a
    // cell.
    soup.bmin[1] = (std::floor(soup.bmin[1] / s.cellHeight) - 0.5f) * s.cellHeight;

    Grid g = MakeGrid(s);
    // The counts stay double until the limits below have been checked, so a huge level ends in a
    // message and not in an int overflow. For example, 100 m at 0.25 m per cell is 400 cells, and
    // with tileSize 64 that is 6.25, so 7 tiles. The minimum of 1 covers a level with no extent on
    // an axis.
    const double cellsX = std::ceil((soup.bmax[0] - soup.bmin[0]) / s.cellSize);
    const double cellsZ = std::ceil((soup.bmax[2] - soup.bmin[2]) / s.cellSize);
    const double tilesX = std::max(1.0, std::ceil(cellsX / s.tileSize));
    const double tilesZ = std::max(1.0, std::ceil(cellsZ / s.tileSize));
    if (tilesX * tilesZ > double(1 << 20)) {
        return fmt::format("the level ({:.0f} x {:.0f} m) needs {:.0f} tiles; raise tileSize or cellSize",
                           soup.bmax[0] - soup.bmin[0], soup.bmax[2] - soup.bmin[2], tilesX * tilesZ);
    }
    // Span heights are 13-bit cell counts; anything above would be clipped away unseen.
    const double cellsY = std::ceil((soup.bmax[1] + s.agentHeight - soup.bmin[1]) / s.cellHeight);
    // cellsY includes the same agentHeight of headroom that RasterizeTile adds, so the check
    // covers the full height of each heightfield; the metres in the message leave the headroom
    // out.
    if (cellsY > double(RC_SPAN_MAX_HEIGHT)) {
        return fmt::format("the level is {:.0f} m tall, more than {} cells of cellHeight {}; raise cellHeight",
                           soup.bmax[1] - soup.bmin[1], RC_SPAN_MAX_HEIGHT, s.cellHeight);
    }
    g.tilesX = int(tilesX);
    g.tilesZ = int(tilesZ);
    stats.tilesX = g.tilesX;
    stats.tilesZ = g.tilesZ;

    // The tile cache keeps plain pointers to these three objects, so they are stored in out next
    // to it and have to outlive it. The compressor is also needed earlier, by RasterizeTile.
    out.allocator = std::make_unique<TileAllocator>(kScratchBytes);
    out.compressor = std::make_unique<TileCompressor>();
    out.meshProcess = std::make_unique<TileMeshProcess>();
    out.tileWorldSize = g.tileWorld;

    // Rasterise every tile first, so the cache and the mesh are sized to the layers found.
    BuildContext ctx;
    const auto buckets = BucketTriangles(soup, g);
    std::vector<CompressedLayer> layers;
    for (int tz = 0; tz < g.tilesZ; ++tz) {
        for (int tx = 0; tx < g.tilesX; ++tx) {
            const auto& ids = buckets[std::size_t(tz) * std::size_t(g.tilesX) + std::size_t(tx)];
            // A tile no triangle comes near adds no layers and so uses up none of the tile
            // reference bits.
            if (ids.empty()) continue;
            if (std::string e = RasterizeTile(ctx, soup, ids, s, g, tx, tz, *out.compressor, layers, stats);
                !e.empty()) {
                return e;
            }
        }
    }
    if (layers.empty()) {
        return "no floor survived the build: every walkable face is steeper than maxSlopeDeg, narrower "
               "than twice agentRadius or lower than agentHeight under a ceiling";
    }
    stats.layers = int(layers.size());

    // Each layer takes one tile slot, rounded up to a power of two. 300 layers give 512 slots, or
    // 9 bits, leaving 13 bits for 8192 polygons per tile. The check below needs 10 polygon bits,
    // so 4096 layers is the most that fits; 4097 would need 13 tile bits and leave 9.
    const unsigned int maxTiles = dtNextPow2(static_cast<unsigned int>(layers.size()));
    const int tileBits = int(dtIlog2(maxTiles));
    const int polyBits = kTileAndPolyBits - tileBits;
    if (polyBits < 10) {
        return fmt::format("the level needs {} tile layers, too many for 32-bit polygon references; "
                           "raise tileSize",
                           layers.size());
    }

    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, soup.bmin);
    tcp.cs = s.cellSize;
    tcp.ch = s.cellHeight;
    tcp.width = s.tileSize;
    tcp.height = s.tileSize;
    // These three are in metres, unlike the cell counts of the same names in Grid; the tile cache
    // does its own conversion.
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentClimb;
    tcp.maxSimplificationError = s.edgeMaxError;
    tcp.maxTiles = int(maxTiles);
    tcp.maxObstacles = s.maxObstacles;
    out.tileCache.reset(dtAllocTileCache());
    if (!out.tileCache) return "out of memory for the tile cache";
    if (dtStatus st = out.tileCache->init(&tcp, out.allocator.get(), out.compressor.get(), out.meshProcess.get());
        dtStatusFailed(st)) {
        return fmt::format("the tile cache refused its parameters (status {:#x})", st);
    }

    dtNavMeshParams nmp{};
    // Origin and tile size must equal those given to the tile cache, since both place a tile by
    // the same tile coordinates.
    dtVcopy(nmp.orig, soup.bmin);
    nmp.tileWidth = g.tileWorld;
    nmp.tileHeight = g.tileWorld;
    nmp.maxTiles = int(maxTiles);
    nmp.maxPolys = 1 << polyBits;
    out.navMesh.reset(dtAllocNavMesh());
    if (!out.navMesh) return "out of memory for the navigation mesh";
    if (dtStatus st = out.navMesh->init(&nmp); dtStatusFailed(st)) {
        return fmt::format("the navigation mesh refused its parameters (status {:#x})", st);
    }

    for (CompressedLayer& layer : layers) {
        // The flag makes the cache free the bytes itself, but only once it has accepted them. The
        // blob therefore lets go after the status check, and on failure still frees them.
        const dtStatus st =
            out.tileCache->addTile(layer.data.get(), layer.size, DT_COMPRESSEDTILE_FREE_DATA, nullptr);
        if (dtStatusFailed(st)) return fmt::format("the tile cache refused a layer (status {:#x})", st);
        (void)layer.data.release();  // the cache frees it now
    }
    // Builds polygons for every layer stacked at each tile position. This has to follow the loop
    // above, because it reads the layers from the cache; positions without layers simply succeed.
    for (int tz = 0; tz < g.tilesZ; ++tz) {
        for (int tx = 0; tx < g.tilesX; ++tx) {
            const dtStatus st = out.tileCache->buildNavMeshTilesAt(tx, tz, out.navMesh.get());
            if (dtStatusFailed(st)) {
                return fmt::format("tile ({}, {}): building polygons failed (status {:#x})", tx, tz, st);
            }
        }
    }
    const dtNavMesh& mesh = *out.navMesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // getMaxTiles counts slots, not tiles in use, and an unused slot has no header.
        if (tile && tile->header) stats.polygons += tile->header->polyCount;
    }
    // Layers can exist and still yield no polygons, so this case needs its own check after the one
    // on layers.
    if (stats.polygons == 0) return "no floor survived the build: no polygon was produced";
    // Read last, so the figure includes the scratch memory used by all the tile builds above.
    stats.scratchHighWater = out.allocator->HighWater();
    return {};
}

}  // namespace engine::nav
