/*
 * Keeps scene definitions, the loaded scenes and a queue of requests. loadRequested() carries the
 * queue out in order; its loads pass through loadNow() to load(), which runs the build function
 * while building_ names the new scene, so current() returns that scene meanwhile.
 */
#include "platform/scene/SceneLoader.h"

#include <algorithm>

#include "platform/Engine.h"

namespace sky {

void SceneLoader::add(std::string name, Build build) { defs_.emplace_back(std::move(name), std::move(build)); }

bool SceneLoader::has(std::string_view name) const {
    return std::any_of(defs_.begin(), defs_.end(), [&](auto& d) { return d.first == name; });
}

std::string SceneLoader::nameAt(int buildIndex) const {
    if (buildIndex < 0 || size_t(buildIndex) >= defs_.size()) return {};
    return defs_[size_t(buildIndex)].first;
}

bool SceneLoader::loadNow(Engine& e, std::string_view name, LoadMode mode) {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].first == name) {
            load(e, i, mode);
            return true;
        }
    e.log().write("Scene '" + std::string(name) + "' couldn't be loaded");
    return false;
}

void SceneLoader::loadRequested(Engine& e) {
    // A load asked for while loading waits for the next frame's end.
    std::vector<Request> requests;
    // Swapping also keeps the loop's vector from growing while builds add requests.
    requests.swap(requests_);
    for (auto& req : requests) {
        if (!req.unload) {
            loadNow(e, req.name, req.mode);
            continue;
        }
        // Takes the lowest loaded scene of that name; an unknown name is ignored silently.
        auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](auto& s) { return s.name == req.name; });
        if (it != loaded_.end()) unload(e, it->id);
    }
}

std::vector<std::string> SceneLoader::loadedNames() const {
    std::vector<std::string> out;
    for (auto& s : loaded_) out.push_back(s.name);
    return out;
}

std::string SceneLoader::nameOf(SceneId id) const {
    for (auto& s : loaded_)
        if (s.id == id) return s.name;
    return {};
}

SceneId SceneLoader::current() const { return building_ != kNoScene ? building_ : active(); }

// During a build this changes nothing, since building_ is already set.
SceneId SceneLoader::useActive() {
    SceneId saved = building_;
    if (building_ == kNoScene) building_ = active();
    return saved;
}

void SceneLoader::unload(Engine& e, SceneId id) {
    // The entry goes last, so nameOf() still knows the scene while its objects are removed.
    e.removeSceneNow(id);
    std::erase_if(loaded_, [&](auto& s) { return s.id == id; });
}

void SceneLoader::load(Engine& e, size_t index, LoadMode mode) {
    if (mode == LoadMode::Single) {
        while (!loaded_.empty()) unload(e, loaded_.back().id);
        e.sceneReplaced();
    }
    // A fresh id per load keeps two copies of one scene apart.
    SceneId id = nextId_++;
    loaded_.push_back({id, defs_[index].first});
    // Saved rather than cleared, so a load made inside another build returns to the outer scene.
    SceneId saved = building_;
    building_ = id;
    const Build build = defs_[index].second;  // a build may add scenes and move defs_
    e.buildScene(build);
    building_ = saved;
    // Comes after building_ is restored, so current() no longer favours the scene just built.
    e.flushStarts();
}

}  // namespace sky
