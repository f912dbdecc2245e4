/*
 * Indexes the recipe files by name when built, then turns a recipe into samples the first time its
 * clip is asked for. The constructor only lists paths; Get reads, checks and synthesises, and
 * files the outcome under clips_ or broken_, so later calls for that name do no file work. LoadAll
 * runs Get over the whole index, which leaves later lookups with nothing but a map search.
 */
#include "engine/audio/ClipBank.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/audio/SoundRecipe.h"
#include "engine/audio/Synthesizer.h"
#include "engine/core/SceneLoader.h"

namespace engine {

namespace fs = std::filesystem;

ClipBank::ClipBank(fs::path contentDir, int sampleRate) : dir_(std::move(contentDir) / "sounds"), sampleRate_(sampleRate) {
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) return;  // content without sounds: every clip name is unknown
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::string name = it->path().stem().string();
        auto [at, fresh] = files_.emplace(name, it->path());
        if (!fresh) {
            auto rel = [&](const fs::path& p) { return "sounds/" + fs::relative(p, dir_).generic_string(); };
            // Sorted by path, so two clashing files are reported the same way whichever the
            // directory walk meets first: a/hit.json and b/hit.json give an error on
            // sounds/b/hit.json.
            auto [first, second] = std::minmax(at->second, it->path());
            indexErrors_.push_back({rel(second), "-", "-", fmt::format("a second clip named \"{}\" (the first is {})", name, rel(first))});
        }
    }
}

const Clip* ClipBank::Get(const std::string& name, LoadResult& errors) {
    if (auto it = clips_.find(name); it != clips_.end()) return &it->second;
    if (auto it = broken_.find(name); it != broken_.end()) {
        errors.errors.insert(errors.errors.end(), it->second.errors.begin(), it->second.errors.end());
        return nullptr;
    }
    auto file = files_.find(name);
    // An unknown name adds nothing to `errors`; only the null result tells the caller.
    if (file == files_.end()) return nullptr;
    const std::string label = "sounds/" + fs::relative(file->second, dir_).generic_string();
    nlohmann::json doc;
    SoundRecipe recipe;
    Clip clip;
    LoadResult r = ReadJsonFile(file->second, label, doc);
    if (r.ok()) r = ReadSoundRecipe(doc, label, recipe);
    if (r.ok()) r = Synthesize(recipe, label, sampleRate_, clip.samples);
    if (!r.ok()) {
        errors.errors.insert(errors.errors.end(), r.errors.begin(), r.errors.end());
        // Kept so that later calls repeat the same problems; `r` is moved from here, so the copy
        // into `errors` must come first.
        broken_.emplace(name, std::move(r));
        return nullptr;
    }
    clip.name = name;
    clip.sampleRate = sampleRate_;
    clip.loop = recipe.loop;
    clip.declaredDuration = recipe.duration;
    // Map nodes stay put, so the returned pointer survives later insertions.
    return &clips_.emplace(name, std::move(clip)).first->second;
}

LoadResult ClipBank::LoadAll() {
    LoadResult r;
    r.errors = indexErrors_;
    for (const auto& [name, path] : files_) Get(name, r);
    return r;
}

std::vector<std::string> ClipBank::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, path] : files_) out.push_back(name);
    return out;
}

}  // namespace engine
