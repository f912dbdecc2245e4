#pragma once
// Content files of the picture layer (materials, looks, animator controllers) parsed once and
// shared by every world that reads them. A file is read again when its modification time
// changes, so an edited look shows on the next scene load. A broken file is remembered with
// its errors until it changes, so asking again does not re-read it each frame.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/core/SceneLoader.h"

namespace engine {

template <class T>
class RecipeCache {
public:
    /// Fills `out` from the document; errors name `label` (the path under content/).
    using Parse = std::function<LoadResult(const nlohmann::json& doc, const std::string& label, T& out)>;

    /// The parsed file content/`relative`, or null with `errors` saying why.
    std::shared_ptr<const T> Get(const std::filesystem::path& contentDir, const std::string& relative,
                                 const Parse& parse, LoadResult& errors) {
        std::filesystem::path path = contentDir / relative;
        std::error_code ec;
        auto stamp = std::filesystem::last_write_time(path, ec);
        if (ec) {
            errors.errors.push_back({relative, "-", "-", "no such file"});
            return nullptr;
        }
        Entry& e = entries_[path.string()];
        if (e.loaded && e.stamp == stamp) {
            errors.errors.insert(errors.errors.end(), e.errors.errors.begin(), e.errors.errors.end());
            return e.value;
        }
        e = Entry{};
        e.loaded = true;
        e.stamp = stamp;
        nlohmann::json doc;
        e.errors = ReadJsonFile(path, relative, doc);
        if (e.errors.ok()) {
            auto value = std::make_shared<T>();
            e.errors = parse(doc, relative, *value);
            if (e.errors.ok()) e.value = std::move(value);
        }
        errors.errors.insert(errors.errors.end(), e.errors.errors.begin(), e.errors.errors.end());
        return e.value;
    }

private:
    struct Entry {
        bool loaded = false;
        std::filesystem::file_time_type stamp;
        std::shared_ptr<const T> value;
        LoadResult errors;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace engine
