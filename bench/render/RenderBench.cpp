// Frame cost of the renderer on the sample scene at 1080×1920 offscreen, against plain GL
// drawing the same items one call each; start-up to first frame; resident memory.
//
// Mesa's llvmpipe rasterises on LP_NUM_THREADS threads (default: one per core); both are
// recorded in the benchmark context.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/render/SampleScene.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;


double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// CPU seconds used by every thread of the process (llvmpipe's rasteriser threads included):
// the work a frame costs, which other load on a shared machine does not inflate.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Records the mean process CPU milliseconds per iteration since `start`.
void CountProcessCpu(benchmark::State& state, double start) {
    if (state.iterations() > 0)
        state.counters["process_cpu_ms"] = (ProcessCpuSeconds() - start) * 1000.0 / double(state.iterations());
}

// Waits for the GPU (llvmpipe's threads) to finish the frame.
void Finish() {
    unsigned char px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    benchmark::DoNotOptimize(px[0]);
}

struct Shared {
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    std::string error;
};

Shared& Gl() {
    static Shared s = [] {
        Shared r;
        DisplayOptions o;
        o.headless = true;  // 1080×1920
        auto d = Display::Open(o);
        if (!d) { r.error = d.error; return r; }
        auto rr = Renderer::Create();
        if (!rr) { r.error = rr.error; return r; }
        r.display = std::move(d.display);
        r.renderer = std::move(rr.renderer);
        return r;
    }();
    // Start-up runs open displays of their own.
    if (s.display) s.display->MakeCurrent();
    return s;
}

const bool kContext = [] {
    const char* lp = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", lp ? lp : "unset (one per core)");
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    Shared& gl = Gl();
    benchmark::AddCustomContext("gl", gl.display ? gl.display->GlDescription() : gl.error);
    return true;
}();

// Process start to the first rendered frame read back, for a fresh display each time.
void BM_StartupToFirstFrame(benchmark::State& state) {
    double firstSinceProcessStart = -1;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        DisplayOptions o;
        o.headless = true;
        auto d = Display::Open(o);
        if (!d) { state.SkipWithError(d.error.c_str()); return; }
        auto r = Renderer::Create();
        if (!r) { state.SkipWithError(r.error.c_str()); return; }
        sample::SampleScene scene(r.renderer->Primitives(), {});
        r.renderer->Render(scene.Frame(), d.display->DrawableSize());
        Finish();
        d.display->Swap();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (firstSinceProcessStart < 0) {
            // /proc/self/stat field 22: start time in clock ticks since boot.
            std::ifstream stat("/proc/self/stat"), up("/proc/uptime");
            std::string field;
            for (int i = 0; i < 22 && stat >> field; ++i) {}
            double uptime = 0;
            up >> uptime;
            firstSinceProcessStart = (uptime - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
        }
    }
    state.counters["first_frame_since_process_start_ms"] = firstSinceProcessStart;
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The full frame: shadows, scene, outlines, particles, post; the scene animates between frames.
void SceneFrame(benchmark::State& state, bool defeat, float renderScale = 1) {
    Shared& gl = Gl();
    if (!gl.renderer) { state.SkipWithError(gl.error.c_str()); return; }
    sample::SampleScene scene(gl.renderer->Primitives(), {});
    scene.SetDefeatLook(defeat);
    scene.Frame().renderScale = renderScale;
    PixelSize size = gl.display->DrawableSize();
    float t = 0.1f;
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        scene.Advance(t);
        t += 1.0f / 60.0f;
        if (t > 1.5f) t = 0.1f;  // keep the bursts alive: replay from the start
        gl.renderer->Render(scene.Frame(), size);
        Finish();
    }
    CountProcessCpu(state, cpu0);
    const RenderStats& st = gl.renderer->Stats();
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["scene_calls"] = st.sceneDrawCalls;
    state.counters["shadow_calls"] = st.shadowDrawCalls;
    state.counters["items"] = st.itemsSubmitted;
    state.counters["items_drawn"] = st.itemsDrawn;
    state.counters["particles"] = st.particles;
    state.counters["resident_MiB"] = ResidentMiB();
    state.counters["mesh_KiB"] = static_cast<double>(st.meshBytes) / 1024.0;
    state.counters["targets_MiB"] = static_cast<double>(st.targetBytes) / (1024.0 * 1024.0);
    state.counters["streams_KiB"] = static_cast<double>(st.streamBytes) / 1024.0;
}
void BM_SceneFrame(benchmark::State& state) { SceneFrame(state, false); }
// The same at half resolution inside, scaled up by the final pass.
void BM_SceneFrameHalfScale(benchmark::State& state) { SceneFrame(state, false, 0.5f); }
void BM_SceneFrameDefeatLook(benchmark::State& state) { SceneFrame(state, true); }
// Three quarters inside: where dynamic resolution settles when the full frame takes about
// 1.7 times the target.
void BM_SceneFrameThreeQuarterScale(benchmark::State& state) { SceneFrame(state, false, 0.75f); }
// Wall time: the frame is done when llvmpipe's threads are, not when the caller's CPU is.
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneFrameDefeatLook)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneFrameThreeQuarterScale)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneFrameHalfScale)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same frame into the game window's default drawable, 540×960.
void BM_SceneFrameWindow(benchmark::State& state) {
    Shared& gl = Gl();
    if (!gl.renderer) { state.SkipWithError(gl.error.c_str()); return; }
    sample::SampleScene scene(gl.renderer->Primitives(), {});
    float t = 0.1f;
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        scene.Advance(t);
        t += 1.0f / 60.0f;
        if (t > 1.5f) t = 0.1f;
        gl.renderer->Render(scene.Frame(), {540, 960});
        Finish();
    }
    CountProcessCpu(state, cpu0);
    state.counters["draw_calls"] = gl.renderer->Stats().drawCalls;
}
BENCHMARK(BM_SceneFrameWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The fixed cost: a frame with nothing in it but the sky, at 1080×1920 (range 0 = 1) or
// 540×960 (0), with sun shadows (range 1) and edge smoothing (range 2) on or off.
void BM_EmptyFrame(benchmark::State& state) {
    Shared& gl = Gl();
    if (!gl.renderer) { state.SkipWithError(gl.error.c_str()); return; }
    FrameDesc f;
    f.camera.position = {0, 17, -13};
    f.camera.rotation = Quat::Euler({50, 0, 0});
    f.sun.shadows = state.range(1) != 0;
    f.post.antialias = state.range(2) != 0;
    PixelSize size = state.range(0) ? PixelSize{1080, 1920} : PixelSize{540, 960};
    double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        gl.renderer->Render(f, size);
        Finish();
    }
    CountProcessCpu(state, cpu0);
}
BENCHMARK(BM_EmptyFrame)->ArgNames({"full", "shadows", "aa"})
    ->Args({1, 1, 1})->Args({1, 0, 1})->Args({1, 1, 0})->Args({1, 0, 0})->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Plain GL, the same items: one draw call and one uniform upload per item, one lit shader,
// no shadows, no particles, no post. What the batching saves is the ratio to BM_SceneFrame.
const char* kRawVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vN;
void main() { vN = mat3(uModel) * aNormal; gl_Position = uMvp * vec4(aPos, 1.0); }
)";
const char* kRawFs = R"(#version 330 core
in vec3 vN;
uniform vec3 uColor;
out vec4 o;
void main() { o = vec4(uColor * (0.4 + 0.6 * max(dot(normalize(vN), vec3(-0.3, 0.8, -0.4)), 0.0)), 1.0); }
)";

GLuint Compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

void BM_RawGlOneCallPerItem(benchmark::State& state) {
    Shared& gl = Gl();
    if (!gl.renderer) { state.SkipWithError(gl.error.c_str()); return; }
    sample::SampleScene scene(gl.renderer->Primitives(), {});
    scene.Advance(0.5f);
    const FrameDesc& f = scene.Frame();
    PixelSize size = gl.display->DrawableSize();

    GLuint prog = glCreateProgram();
    glAttachShader(prog, Compile(GL_VERTEX_SHADER, kRawVs));
    glAttachShader(prog, Compile(GL_FRAGMENT_SHADER, kRawFs));
    glLinkProgram(prog);
    GLint uMvp = glGetUniformLocation(prog, "uMvp"), uModel = glGetUniformLocation(prog, "uModel"),
          uColor = glGetUniformLocation(prog, "uColor");
    // Own copies of the primitive meshes, so nothing of the renderer is used.
    struct RawMesh { GLuint vao, vbo, ibo; GLsizei count; };
    RawMesh meshes[kPrimitiveShapeCount];
    for (int i = 0; i < kPrimitiveShapeCount; ++i) {
        MeshData m = MakePrimitive(static_cast<PrimitiveShape>(i));
        std::vector<float> v;
        for (std::size_t k = 0; k < m.positions.size(); ++k)
            v.insert(v.end(), {m.positions[k].x, m.positions[k].y, m.positions[k].z,
                               m.normals[k].x, m.normals[k].y, m.normals[k].z});
        RawMesh& r = meshes[i];
        glGenVertexArrays(1, &r.vao);
        glBindVertexArray(r.vao);
        glGenBuffers(1, &r.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * 4), v.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        glGenBuffers(1, &r.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4), m.indices.data(), GL_STATIC_DRAW);
        r.count = static_cast<GLsizei>(m.indices.size());
    }
    const PrimitiveMeshes& ids = gl.renderer->Primitives();
    auto shapeOf = [&](MeshId id) {
        for (int i = 0; i < kPrimitiveShapeCount; ++i)
            if (ids.ids[i] == id) return i;
        return 0;
    };
    Mat4 vp = f.camera.ProjectionMatrix(static_cast<float>(size.width) / static_cast<float>(size.height)) *
              f.camera.ViewMatrix();
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.width, size.height);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glClearColor(f.sky.r, f.sky.g, f.sky.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(prog);
        for (const DrawItem& it : f.items) {
            const RawMesh& r = meshes[shapeOf(it.mesh)];
            Mat4 mvp = vp * it.model;
            glBindVertexArray(r.vao);
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, &mvp.m[0][0]);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, &it.model.m[0][0]);
            glUniform3f(uColor, it.color.r, it.color.g, it.color.b);
            glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, nullptr);
        }
        Finish();
    }
    state.counters["draw_calls"] = static_cast<double>(f.items.size());
    for (RawMesh& r : meshes) {
        glDeleteVertexArrays(1, &r.vao);
        glDeleteBuffers(1, &r.vbo);
        glDeleteBuffers(1, &r.ibo);
    }
    glDeleteProgram(prog);
    glBindVertexArray(0);
}
BENCHMARK(BM_RawGlOneCallPerItem)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
