// Loading the largest level layout through the game's own path, against the raw libraries
// doing the same work in the same run. Goal: ratio <= 2.
//
// Ours: World::LoadSceneNow of the world scene, with the key "Level" choosing its live
// layout: the scene file read and parsed, its objects built (template instancing; the six
// layouts under "Manage Level" are deferred instances, so only placeholders), set-up and
// activation (the controller turns the live layout on, which builds it from its template,
// wall recipes generated into bricks; the loadout; colliders and bodies created), the
// navigation mesh baked from the level's static colliders, the preferences checkpoint. The
// scene before it is "Boot" (a camera and a light), so unloading costs next to nothing.
// Raw: nlohmann::json parsing the very files that load read (the scene and, when the
// templates are not built yet, every template file it built: the live layout's, not the
// other five), plus a Recast / DetourTileCache bake of the same triangles with the same
// settings and tile grid, written plainly against the library (no validation, no
// compression: the layers are stored as they are).
//
// Which layout: every "World N" scene with every "Level" 0..5 is loaded once, and the one
// whose live layout has the most colliders once loaded (then the most objects) is measured.
// LEVEL_LOAD_SURVEY=1 prints each one's figures; LEVEL_LOAD_SCENE="World N" and
// LEVEL_LOAD_LEVEL=k pick one by hand.
//
//  - Cold: the template library emptied before each load, as on the first load after start:
//    every template file is parsed and built again.
//  - Warm: the templates stay built, as when a level is restarted or the next one loads:
//    raw is the scene file's parse plus the bake.
//
// Counters (milliseconds of the thread's CPU time, the machine is shared): ours_ms, raw_ms,
// ratio = ours / raw, raw_parse_ms, raw_bake_ms, ours_bake_ms (the engine's own report of its
// bake, wall time), first_frame_ms (the scene's first frame after the load: start hooks, one
// fixed step; not in the ratio), checkpoint_ms (the preferences checkpoint at the end of a
// load, inside ours_ms), and what was loaded: objects, colliders, files, triangles,
// placeholders (deferred instances left unbuilt: the other layouts).
#include <benchmark/benchmark.h>

#include <time.h>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavSettings.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PreferencesStore.h"

namespace {

namespace fs = std::filesystem;

/// CLOCK_THREAD_CPUTIME_ID in milliseconds.
double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "level load bench: %s\n", why.c_str());
    std::abort();
}

// ---- the raw bake ----------------------------------------------------------------------------

/// Stores layers as they are: the library ships no compressor.
struct CopyCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int /*maxCompressedSize*/, int* compressedSize) override {
        std::memcpy(compressed, buffer, std::size_t(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, std::size_t(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

/// Every polygon walkable, as a tile cache user would mark them.
struct WalkFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* /*polyAreas*/, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) polyFlags[i] = 1;
    }
};

/// The level's triangles in the library's layout, made once outside the timing.
struct RawInput {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<bool> walkable;  // per triangle: from a walkable surface
    int triangles = 0;
};

RawInput MakeRawInput(const engine::NavGeometry& g) {
    RawInput in;
    for (const engine::NavMeshInput& m : g.Meshes()) {
        const int base = int(in.verts.size() / 3);
        for (const engine::Vec3& v : m.vertices) in.verts.insert(in.verts.end(), {v.x, v.y, v.z});
        for (std::uint32_t i : m.indices) in.tris.push_back(base + int(i));
        in.walkable.insert(in.walkable.end(), m.indices.size() / 3, m.surface == engine::NavSurface::Walkable);
    }
    in.triangles = int(in.tris.size() / 3);
    return in;
}

/// A tiled bake into a DetourTileCache and its navigation mesh, the way the library's own
/// documentation lays it out: per tile a heightfield grown by a border, the standard filters,
/// erosion by the agent radius, floor layers, then every tile's polygons. Returns polygons.
int RawBake(const RawInput& in, const engine::NavBuildSettings& s) {
    rcContext ctx(false);
    const int nverts = int(in.verts.size() / 3);
    std::vector<unsigned char> areas(std::size_t(in.triangles), RC_NULL_AREA);
    // Walkable surfaces' faces flatter than the slope limit become floor.
    for (int t = 0; t < in.triangles; ++t)
        if (in.walkable[std::size_t(t)])
            rcMarkWalkableTriangles(&ctx, s.maxSlopeDeg, in.verts.data(), nverts, &in.tris[std::size_t(t) * 3], 1,
                                    &areas[std::size_t(t)]);
    float bmin[3], bmax[3];
    rcCalcBounds(in.verts.data(), nverts, bmin, bmax);
    bmin[1] = (std::floor(bmin[1] / s.cellHeight) - 0.5f) * s.cellHeight;  // the same grid as ours

    const int walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
    const int walkableClimb = int(std::floor(s.agentClimb / s.cellHeight));
    const int walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    const int border = walkableRadius + 3;
    const float tileWorld = float(s.tileSize) * s.cellSize;
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &gw, &gh);
    const int tilesX = std::max(1, (gw + s.tileSize - 1) / s.tileSize);
    const int tilesZ = std::max(1, (gh + s.tileSize - 1) / s.tileSize);

    CopyCompressor comp;
    struct Layer {
        unsigned char* data;
        int size;
    };
    std::vector<Layer> layers;
    std::vector<int> tileTris;
    std::vector<unsigned char> tileAreas;
    const float pad = float(border) * s.cellSize;
    const int size = s.tileSize + 2 * border;
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            float tmin[3] = {bmin[0] + float(tx) * tileWorld - pad, bmin[1], bmin[2] + float(tz) * tileWorld - pad};
            float tmax[3] = {bmin[0] + float(tx + 1) * tileWorld + pad, bmax[1] + s.agentHeight,
                             bmin[2] + float(tz + 1) * tileWorld + pad};
            // The triangles whose footprint reaches the tile.
            tileTris.clear();
            tileAreas.clear();
            for (int t = 0; t < in.triangles; ++t) {
                const float* a = &in.verts[std::size_t(in.tris[std::size_t(t) * 3]) * 3];
                const float* b = &in.verts[std::size_t(in.tris[std::size_t(t) * 3 + 1]) * 3];
                const float* c = &in.verts[std::size_t(in.tris[std::size_t(t) * 3 + 2]) * 3];
                if (std::max({a[0], b[0], c[0]}) < tmin[0] || std::min({a[0], b[0], c[0]}) > tmax[0] ||
                    std::max({a[2], b[2], c[2]}) < tmin[2] || std::min({a[2], b[2], c[2]}) > tmax[2])
                    continue;
                tileTris.insert(tileTris.end(), &in.tris[std::size_t(t) * 3], &in.tris[std::size_t(t) * 3] + 3);
                tileAreas.push_back(areas[std::size_t(t)]);
            }
            if (tileAreas.empty()) continue;
            rcHeightfield* hf = rcAllocHeightfield();
            if (!hf || !rcCreateHeightfield(&ctx, *hf, size, size, tmin, tmax, s.cellSize, s.cellHeight))
                Die("raw: heightfield");
            rcRasterizeTriangles(&ctx, in.verts.data(), nverts, tileTris.data(), tileAreas.data(),
                                 int(tileAreas.size()), *hf, walkableClimb);
            rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *hf);
            rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *hf);
            rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *hf);
            rcCompactHeightfield* chf = rcAllocCompactHeightfield();
            if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf))
                Die("raw: compact heightfield");
            rcFreeHeightField(hf);
            rcErodeWalkableArea(&ctx, walkableRadius, *chf);
            rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
            if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset)) Die("raw: layers");
            rcFreeCompactHeightfield(chf);
            for (int i = 0; i < lset->nlayers; ++i) {
                const rcHeightfieldLayer& l = lset->layers[i];
                dtTileCacheLayerHeader h{};
                h.magic = DT_TILECACHE_MAGIC;
                h.version = DT_TILECACHE_VERSION;
                h.tx = tx;
                h.ty = tz;
                h.tlayer = i;
                dtVcopy(h.bmin, l.bmin);
                dtVcopy(h.bmax, l.bmax);
                h.bmin[1] -= 0.5f * s.cellHeight;
                h.bmax[1] -= 0.5f * s.cellHeight;
                h.width = static_cast<unsigned char>(l.width);
                h.height = static_cast<unsigned char>(l.height);
                h.minx = static_cast<unsigned char>(l.minx);
                h.maxx = static_cast<unsigned char>(l.maxx);
                h.miny = static_cast<unsigned char>(l.miny);
                h.maxy = static_cast<unsigned char>(l.maxy);
                h.hmin = static_cast<unsigned short>(l.hmin);
                h.hmax = static_cast<unsigned short>(l.hmax);
                Layer out{nullptr, 0};
                if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &h, l.heights, l.areas, l.cons, &out.data, &out.size)))
                    Die("raw: tile cache layer");
                layers.push_back(out);
            }
            rcFreeHeightfieldLayerSet(lset);
        }
    }

    dtTileCacheAlloc alloc;
    WalkFlags flags;
    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, bmin);
    tcp.cs = s.cellSize;
    tcp.ch = s.cellHeight;
    tcp.width = s.tileSize;
    tcp.height = s.tileSize;
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentClimb;
    tcp.maxSimplificationError = s.edgeMaxError;
    tcp.maxTiles = int(dtNextPow2(unsigned(layers.size())));
    tcp.maxObstacles = s.maxObstacles;
    dtTileCache* cache = dtAllocTileCache();
    if (!cache || dtStatusFailed(cache->init(&tcp, &alloc, &comp, &flags))) Die("raw: tile cache");
    const int tileBits = int(dtIlog2(unsigned(tcp.maxTiles)));
    dtNavMeshParams nmp{};
    dtVcopy(nmp.orig, bmin);
    nmp.tileWidth = tileWorld;
    nmp.tileHeight = tileWorld;
    nmp.maxTiles = tcp.maxTiles;
    nmp.maxPolys = 1 << (22 - tileBits);
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&nmp))) Die("raw: navigation mesh");
    for (Layer& l : layers)
        if (dtStatusFailed(cache->addTile(l.data, l.size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) Die("raw: add tile");
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx)
            if (dtStatusFailed(cache->buildNavMeshTilesAt(tx, tz, mesh))) Die("raw: polygons");
    int polygons = 0;
    const dtNavMesh& m = *mesh;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) polygons += t->header->polyCount;
    dtFreeNavMesh(mesh);
    dtFreeTileCache(cache);
    return polygons;
}

// ---- the raw parse ---------------------------------------------------------------------------

std::size_t RawParse(const std::vector<fs::path>& files) {
    std::size_t values = 0;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const nlohmann::json doc = nlohmann::json::parse(text);
        values += doc.size();
    }
    return values;
}

// ---- the game --------------------------------------------------------------------------------

struct Choice {
    std::string scene;
    int level = 0;
    int objects = 0, colliders = 0, triangles = 0, placeholders = 0;
};

class LoadedGame {
public:
    LoadedGame() {
        spdlog::set_level(spdlog::level::err);
        auto opened = host.Open(app::ResolveContentDir(""), "", true);
        if (!opened.ok) Die("open: " + opened.error);
        auto launched = host.Launch(0);
        if (!launched.ok()) Die("launch: " + launched.Format());
    }
    ~LoadedGame() { host.Close(); }

    engine::World& world() { return *host.world(); }

    void Load(const std::string& scene) {
        auto r = world().LoadSceneNow(scene);
        if (!r.ok()) Die("load " + scene + ": " + r.Format());
    }
    void Choose(const Choice& c) { engine::Prefs().SetInt("Level", c.level); }

    Choice Count(const std::string& scene, int level) {
        Choice c{scene, level};
        world().ForEachObject(true, [&](engine::GameObject& o) {
            ++c.objects;
            c.placeholders += o.deferred() ? 1 : 0;
        });
        c.colliders = int(world().FindObjectsOfType<engine::Collider>().size());
        if (auto* nav = world().Get<engine::NavSubsystem>()) {
            const engine::NavGeometry g = nav->CollectGeometry();
            for (const auto& m : g.Meshes()) c.triangles += int(m.indices.size() / 3);
        }
        return c;
    }

    /// The layout with the most colliders once loaded (then the most objects).
    Choice Largest() {
        const char* scene = std::getenv("LEVEL_LOAD_SCENE");
        const char* level = std::getenv("LEVEL_LOAD_LEVEL");
        const bool survey = std::getenv("LEVEL_LOAD_SURVEY") != nullptr;
        Choice best;
        for (const std::string& name : world().project().scenes) {
            if (name.rfind("World ", 0) != 0) continue;
            if (scene && name != scene) continue;
            for (int k = 0; k < 6; ++k) {
                if (level && k != std::atoi(level)) continue;
                Choice c{name, k};
                Choose(c);
                Load(name);
                c = Count(name, k);
                if (survey)
                    std::fprintf(stderr, "%s, Level %d: %d objects (%d placeholders), %d colliders, %d navigation triangles\n",
                                 name.c_str(), k, c.objects, c.placeholders, c.colliders, c.triangles);
                if (best.scene.empty() || c.colliders > best.colliders ||
                    (c.colliders == best.colliders && c.objects > best.objects))
                    best = c;
                Load("Boot");
            }
        }
        if (best.scene.empty()) Die("no world scene to load");
        return best;
    }

    app::GameHost host;
};

void RunLoad(benchmark::State& state, bool cold) {
    LoadedGame game;
    const Choice choice = game.Largest();
    game.Choose(choice);
    engine::World& w = game.world();

    // What the raw side gets: the files one cold load reads and the triangles it bakes.
    w.templates().Clear();
    game.Load(choice.scene);
    std::vector<fs::path> files{w.project().ScenePath(choice.scene)};
    if (cold)
        for (const fs::path& f : w.templates().LoadedFiles()) files.push_back(f);
    auto* nav = w.Get<engine::NavSubsystem>();
    if (!nav || !nav->navWorld()) Die(choice.scene + " has no navigation mesh");
    const engine::NavBuildSettings settings = nav->settings();
    const RawInput raw = MakeRawInput(nav->CollectGeometry());
    const int ourPolygons = nav->lastBuildStats().polygons;
    const int rawPolygons = RawBake(raw, settings);

    double ours = 0, rawParse = 0, rawBake = 0, oursBake = 0, firstFrame = 0, checkpoint = 0;
    long n = 0;
    // The preferences checkpoint closes every load; timed on its own to show its share.
    if (std::function<void()> inner = w.checkpointPreferences) {
        w.checkpointPreferences = [inner, &checkpoint] {
            const double t0 = ThreadMs();
            inner();
            checkpoint += ThreadMs() - t0;
        };
    }
    for (auto _ : state) {
        game.Load("Boot");
        if (cold) w.templates().Clear();
        auto runOurs = [&] {
            const double t0 = ThreadMs();
            game.Load(choice.scene);
            const double t1 = ThreadMs();
            w.RunFrame(0.02, false);
            firstFrame += ThreadMs() - t1;
            ours += t1 - t0;
            oursBake += nav->lastBuildStats().buildMs;
        };
        auto runRaw = [&] {
            const double t0 = ThreadMs();
            benchmark::DoNotOptimize(RawParse(files));
            const double t1 = ThreadMs();
            benchmark::DoNotOptimize(RawBake(raw, settings));
            rawParse += t1 - t0;
            rawBake += ThreadMs() - t1;
        };
        // Alternate who goes first so neither always finds the caches warm.
        if (n % 2 == 0) {
            runOurs();
            runRaw();
        } else {
            runRaw();
            runOurs();
        }
        ++n;
    }
    const double dn = double(n);
    state.SetLabel(choice.scene + ", Level " + std::to_string(choice.level));
    state.counters["ours_ms"] = ours / dn;
    state.counters["raw_ms"] = (rawParse + rawBake) / dn;
    state.counters["ratio"] = ours / (rawParse + rawBake);
    state.counters["raw_parse_ms"] = rawParse / dn;
    state.counters["raw_bake_ms"] = rawBake / dn;
    state.counters["ours_bake_ms"] = oursBake / dn;
    state.counters["first_frame_ms"] = firstFrame / dn;
    state.counters["checkpoint_ms"] = checkpoint / (2 * dn);  // the Boot loads checkpoint too
    state.counters["objects"] = choice.objects;
    state.counters["placeholders"] = choice.placeholders;
    state.counters["colliders"] = choice.colliders;
    state.counters["files"] = double(files.size());
    state.counters["triangles"] = raw.triangles;
    state.counters["polygons"] = ourPolygons;
    state.counters["raw_polygons"] = rawPolygons;
}

void BM_LevelLoad_Cold(benchmark::State& state) { RunLoad(state, true); }
void BM_LevelLoad_Warm(benchmark::State& state) { RunLoad(state, false); }
BENCHMARK(BM_LevelLoad_Cold)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelLoad_Warm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
