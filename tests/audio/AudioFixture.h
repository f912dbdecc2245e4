#pragma once
// A world from a small content folder (scenes and sound recipes) with the audio subsystem
// installed, stepped with a fixed frame time.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/core/WorldFixture.h"

namespace test {

/// 0.1 s of a soft tone, 0.5 s of a hum made to loop.
inline constexpr const char* kTick = R"({"duration": 0.1, "volume": 0.5, "layers": [{"wave": "sine", "frequency": 880}]})";
inline constexpr const char* kHum = R"({"duration": 0.5, "volume": 0.3, "loop": true, "layers": [{"wave": "sine", "frequency": 220}]})";

// The JSON below is assembled with append rather than `"..." + std::string`, which GCC 12
// warns about (a false -Wrestrict) in optimised builds.

/// Every problem of a load, one a line.
inline std::string Problems(const engine::LoadResult& r) {
    std::string out;
    for (const auto& e : r.errors) out.append(e.Format()).append("\n");
    return out;
}

/// "[a, b, ...]".
inline std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out.append(i ? ", " : "").append(items[i]);
    return out.append("]");
}

/// A scene object carrying one AudioSource with these extra fields.
inline std::string SourceObject(const std::string& name, const std::string& fields = "") {
    std::string out = R"({"name": ")";
    out.append(name).append(R"(", "components": [{"type": "AudioSource")");
    if (!fields.empty()) out.append(", ").append(fields);
    return out.append("}]}");
}

/// A scene object with these children.
inline std::string Parent(const std::string& name, const std::vector<std::string>& children) {
    std::string out = R"({"name": ")";
    return out.append(name).append(R"(", "children": )").append(JsonList(children)).append("}");
}

class AudioFixture : public WorldFixture {
public:
    engine::AudioSystem* audio = nullptr;

    void SetUp() override {
        WorldFixture::SetUp();
        engine::Types().Register<engine::AudioSource>("AudioSource");
        Sound("tick", kTick);
        Sound("hum", kHum);
    }
    void Sound(const std::string& name, const std::string& recipe) { Write("sounds/" + name + ".json", recipe); }
    /// Makes the world with the scene "Main" holding `objects` (first in the build list,
    /// before `otherScenes`), installs audio and loads "Main".
    void Start(const std::vector<std::string>& objects, std::vector<std::string> otherScenes = {}) {
        Scene("Main", JsonList(objects));
        otherScenes.insert(otherScenes.begin(), "Main");
        Open(otherScenes);
        audio = &engine::InstallAudio(*world, {.contentDir = dir, .headless = true});
        auto r = Load("Main");
        ASSERT_TRUE(r.ok()) << Problems(r);
    }
    engine::AudioSource& Source(const std::string& path) {
        auto* s = Get<engine::AudioSource>(path);
        EXPECT_NE(s, nullptr) << path;
        return *s;
    }
    /// The clips heard since the last call, as "clip@path".
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const auto& p : audio->TakePlayed()) out.push_back(p.clip + "@" + p.source);
        return out;
    }
};

}  // namespace test
