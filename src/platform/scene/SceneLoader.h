#pragma once
// Scenes by name or build index, loaded single (replacing every loaded scene) or additive (on
// top). A scene is code that builds its objects, run again on every load. Requests wait for
// the frame's scene-load point; loading at once is for start-up and tests.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/GameObject.h"

namespace sky {

class Engine;

enum class LoadMode { Single, Additive };

class SceneLoader {
public:
    using Build = std::function<void(Engine&)>;

    void add(std::string name, Build build);  // build index is the order of adding
    bool has(std::string_view name) const;
    // The name at a build index; empty when there is none.
    std::string nameAt(int buildIndex) const;

    void request(std::string_view name, LoadMode mode) { requests_.push_back({std::string(name), mode, false}); }
    void requestUnload(std::string_view name) { requests_.push_back({std::string(name), LoadMode::Additive, true}); }
    // Whether a load has been asked for and not yet carried out.
    bool loadPending() const {
        for (const Request& r : requests_)
            if (!r.unload) return true;
        return false;
    }
    // Carries out the requests made so far; those made meanwhile wait for the next call.
    void loadRequested(Engine& e);
    // False (logged) for an unknown scene.
    bool loadNow(Engine& e, std::string_view name, LoadMode mode);

    std::vector<std::string> loadedNames() const;  // bottom first
    std::string nameOf(SceneId id) const;
    // The scene a new object joins: the one being built, else the active (bottom) one.
    SceneId current() const;
    SceneId active() const { return loaded_.empty() ? kNoScene : loaded_.front().id; }
    // Makes new objects join the active scene until the returned value is handed back to restore().
    SceneId useActive();
    void restore(SceneId building) { building_ = building; }

private:
    struct Entry {
        SceneId id;
        std::string name;
    };
    struct Request {
        std::string name;
        LoadMode mode;
        bool unload;
    };
    void load(Engine& e, size_t index, LoadMode mode);
    void unload(Engine& e, SceneId id);

    std::vector<std::pair<std::string, Build>> defs_;
    std::vector<Entry> loaded_;
    std::vector<Request> requests_;
    SceneId nextId_ = 1;
    SceneId building_ = kNoScene;
};

}  // namespace sky
