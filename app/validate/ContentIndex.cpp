// Where each template and sound clip of a content folder lives, the way the engine finds
// them: file stems under templates/ and sounds/, at any depth.
#include <algorithm>

#include "app/validate/ContentRules.h"
#include "engine/audio/ClipBank.h"

namespace app::validate {

namespace fs = std::filesystem;

ContentIndex ContentIndex::Scan(const fs::path& contentDir) {
    ContentIndex index;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(contentDir / "templates", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        index.templateFiles.emplace(f.stem().string(), fs::relative(f, contentDir, ec).generic_string());  // the first of a name wins
    engine::ClipBank clips(contentDir, 44100);
    for (const std::string& name : clips.Names()) index.clips.insert(name);
    return index;
}

std::string ContentIndex::TemplateFile(const std::string& name) const {
    auto it = templateFiles.find(name);
    return it != templateFiles.end() ? it->second : "templates/" + name + ".json";
}

}  // namespace app::validate
