// Renders the sample scene and writes screenshots, headless or in a window:
//   render_sample [--windowed] [--out DIR] [--size WxH] [--frames N] [--crop X,Y,W,H] [--time N]
//                 [--scale S]
// --scale draws the 3D pass at S (0.25-1) of the drawable's width and height.
// --crop also writes the given rectangle (pixels from the top left) of each shot at full size.
// --time draws N more frames of the animated level after the shots and prints their mean wall
// time, process CPU time (every thread) and the calling thread's CPU time.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <chrono>
#include <ctime>

#include <SDL.h>
#include <epoxy/gl.h>

#include "bench/render/SampleScene.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"

int main(int argc, char** argv) {
    engine::DisplayOptions o;
    o.headless = true;
    o.title = "render sample";
    std::string out = ".";
    int frames = 0;
    int timed = 0;
    float scale = 1;
    int crop[4] = {0, 0, 0, 0};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--windowed") o.headless = false;
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (a == "--time" && i + 1 < argc) timed = std::atoi(argv[++i]);
        else if (a == "--scale" && i + 1 < argc) scale = static_cast<float>(std::atof(argv[++i]));
        else if (a == "--crop" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &crop[0], &crop[1], &crop[2], &crop[3]) != 4 ||
                crop[2] <= 0 || crop[3] <= 0) {
                std::fprintf(stderr, "render_sample: --crop wants X,Y,W,H, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
                std::fprintf(stderr, "render_sample: --size wants WxH, got '%s'\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "render_sample: unknown argument '%s'\n", a.c_str());
            return 2;
        }
    }
    auto d = engine::Display::Open(o);
    if (!d) {
        std::fprintf(stderr, "render_sample: %s\n", d.error.c_str());
        return 1;
    }
    auto r = engine::Renderer::Create();
    if (!r) {
        std::fprintf(stderr, "render_sample: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("%s\n", d.display->GlDescription().c_str());
    engine::sample::SampleScene scene(r.renderer->Primitives(), {});
    scene.Frame().renderScale = scale;
    auto shot = [&](float t, bool defeat, const char* name) {
        scene.Advance(t);
        scene.SetDefeatLook(defeat);
        r.renderer->Render(scene.Frame(), d.display->DrawableSize());
        std::string path = out + "/" + name;
        std::string err = r.renderer->Screenshot(path);
        if (!err.empty()) std::fprintf(stderr, "render_sample: %s\n", err.c_str());
        if (crop[2] > 0) {
            engine::Image full = r.renderer->ReadFrame(), part;
            int x0 = std::clamp(crop[0], 0, full.width - 1), y0 = std::clamp(crop[1], 0, full.height - 1);
            part.width = std::min(crop[2], full.width - x0);
            part.height = std::min(crop[3], full.height - y0);
            for (int y = 0; y < part.height; ++y) {
                auto row = full.pixels.begin() + ((static_cast<std::ptrdiff_t>(y0 + y) * full.width + x0) * 4);
                part.pixels.insert(part.pixels.end(), row, row + part.width * 4);
            }
            engine::WritePng(part, out + "/crop_" + name);
        }
        const auto& st = r.renderer->Stats();
        std::printf("%s: %d draw calls (%d shadow, %d scene, %d outline, %d particle, %d post), %d/%d items, %d particles\n",
                    path.c_str(), st.drawCalls, st.shadowDrawCalls, st.sceneDrawCalls, st.outlineDrawCalls,
                    st.particleDrawCalls, st.postDrawCalls, st.itemsDrawn, st.itemsSubmitted, st.particles);
        d.display->Swap();
    };
    shot(0.25f, false, "sample.png");
    shot(0.6f, true, "sample_defeat.png");
    if (timed > 0) {
        auto cpu = [](clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
            timespec t{};
            clock_gettime(clock, &t);
            return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
        };
        scene.SetDefeatLook(false);
        unsigned char px[4];
        double c0 = cpu(), t0 = cpu(CLOCK_THREAD_CPUTIME_ID);
        auto w0 = std::chrono::steady_clock::now();
        for (int f = 0; f < timed; ++f) {
            scene.Advance(0.6f + static_cast<float>(f) / 60.0f);
            r.renderer->Render(scene.Frame(), d.display->DrawableSize());
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);  // waits for the frame
        }
        double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
        // The calling thread's share (batching, and llvmpipe's vertex work and binning, which
        // run on it alone) is the floor under the wall time.
        std::printf("%d frames: %.1f ms wall, %.1f ms process CPU, %.1f ms on the calling thread a frame\n",
                    timed, wall / timed, (cpu() - c0) / timed, (cpu(CLOCK_THREAD_CPUTIME_ID) - t0) / timed);
    }
    // Windowed: keep drawing until closed or N frames.
    for (int f = 0; !o.headless && (frames == 0 || f < frames); ++f) {
        SDL_Event e;
        bool quit = false;
        while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
        if (quit) break;
        scene.Advance(0.6f + f / 60.0f);
        r.renderer->Render(scene.Frame(), d.display->DrawableSize());
        d.display->Swap();
    }
    return 0;
}
