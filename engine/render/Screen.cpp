#include "engine/render/Screen.h"

#include <algorithm>

namespace engine {

Screen::~Screen() {
    // The renderer frees its GL objects with the display's context still current.
    if (display_) display_->MakeCurrent();
    renderer_.reset();
    display_.reset();
}

const std::string& Screen::Open() {
    if (isOpen() || tried_) return error_;
    tried_ = true;
    DisplayOpenResult d = Display::Open(options_.display);
    if (!d) {
        error_ = d.error;
        return error_;
    }
    RendererCreateResult r = Renderer::Create(options_.renderer);
    if (!r) {
        error_ = "renderer: " + r.error;
        return error_;
    }
    display_ = std::move(d.display);
    renderer_ = std::move(r.renderer);
    return error_;
}

PixelSize Screen::DrawableSize() const {
    if (display_) return display_->DrawableSize();
    const DisplayOptions& o = options_.display;
    if (o.width > 0 && o.height > 0) return {o.width, o.height};
    return o.headless ? PixelSize{1080, 1920} : PixelSize{540, 960};
}

float Screen::NextFrameScale() {
    // Headless frames are drawn only when a picture is asked for, so the time between them
    // says nothing about the frame's cost, and screenshots must not depend on it.
    if (!options_.dynamicResolution || headless()) {
        governor_.reset();
        return options_.renderScale;
    }
    auto now = std::chrono::steady_clock::now();
    if (!governor_) {
        ResolutionGovernorOptions o = options_.resolution;
        o.maxScale = std::min(o.maxScale, options_.renderScale);
        governor_.emplace(o);
        lastFrame_ = now;
        return governor_->Scale();
    }
    float ms = std::chrono::duration<float, std::milli>(now - lastFrame_).count();
    lastFrame_ = now;
    return governor_->Update(ms);
}

}  // namespace engine
