#pragma once
// Every sound clip of the content, by name: recipes under content/sounds/ (any depth; the
// file stem is the name, unique across folders), synthesised on first use and kept.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"

namespace engine {

struct Clip {
    std::string name;
    int sampleRate = 0;        ///< Hz
    bool loop = false;         ///< made to repeat without a seam
    float declaredDuration = 0;  ///< seconds, as the recipe states it
    std::vector<float> samples;  ///< mono, peak below 1
    double duration() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

class ClipBank {
public:
    ClipBank(std::filesystem::path contentDir, int sampleRate);

    /// The clip, synthesised the first time it is asked for. Null when no recipe has that
    /// name or the recipe is broken; then `errors` gets the problems (each time it is asked).
    const Clip* Get(const std::string& name, LoadResult& errors);
    /// Synthesises every clip (start-up, validation); the problems of all of them.
    LoadResult LoadAll();
    bool Has(const std::string& name) const { return files_.count(name) != 0; }
    std::vector<std::string> Names() const;
    int sampleRate() const { return sampleRate_; }

private:
    std::filesystem::path dir_;
    int sampleRate_;
    std::map<std::string, std::filesystem::path> files_;
    std::map<std::string, Clip> clips_;
    std::map<std::string, LoadResult> broken_;
    std::vector<ContentError> indexErrors_;
};

}  // namespace engine
