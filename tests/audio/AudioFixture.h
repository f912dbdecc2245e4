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
    /// Makes the world with the scene "Main" holding `objectsJson` (first in the build list,
    /// before `otherScenes`), installs audio and loads "Main".
    void Start(const std::string& objectsJson, std::vector<std::string> otherScenes = {}) {
        Scene("Main", objectsJson);
        otherScenes.insert(otherScenes.begin(), "Main");
        Open(otherScenes);
        audio = &engine::InstallAudio(*world, {.contentDir = dir, .headless = true});
        auto r = Load("Main");
        ASSERT_TRUE(r.ok()) << r.Format();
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

/// A scene object carrying one AudioSource with these extra fields.
inline std::string SourceObject(const std::string& name, const std::string& fields = "") {
    return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource")" + (fields.empty() ? "" : ", " + fields) + "}]}";
}

}  // namespace test
