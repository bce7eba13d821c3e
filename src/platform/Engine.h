#pragma once
// The Engine owns everything a running game has: objects and scenes, clock, timers, tweens,
// routines, settings, log, random source and the backends. Tests make their own, with a
// temporary data folder, a fixed seed and recording backends. It is a short facade: scenes
// live in scene/SceneLoader, taps in input/Pointers, calls by name in time/Timers, tweens in
// tween/Tweens.
//
// One frame, in this order (Engine::frame):
//   0. a new screen size       ("screenChanged" to every scene object, so layouts follow a
//                              resized window before anything is pressed or drawn)
//   1. pointer events          (press, release)
//   2. per-frame steps         (update)
//   3. due timers              (game time)
//   4. tweens, then routines
//   5. visibility changes      (onBecameInvisible)
//   6. end of frame            (removals, then scene loads, then the quit steps if asked),
//      then the ad network       (its ads put on screen for the scenes now loaded)
//   7. drawing
// Creation steps run once, after the call that created the object returns and before the
// frame ends, so the creator can still set a copy up.
//
// The world lock. Any step may change the world: creation, per-frame, press, release, timer
// calls (single and repeating), tween completions, routines, became-invisible, removal and
// quit steps, and messages sent from them. While such a pass runs, each change is one of:
//   at once, safe for the rest of the pass:
//     createObject, instantiate     the object exists now; its creation steps run when the
//                                   current step returns; its first update is next frame
//     add<T>                        the same for the new component
//     setActive, setParent, transforms, sendMessage, settings, setTimeScale (the clock
//                                   reads it at the next frame's start)
//     invoke, invokeRepeating       due at a later timer pass, never the running one
//     cancelInvoke                  pending calls go, and a repeating call cancelled from
//                                   inside itself does not come round again
//     tweens                        advance from the next tween pass; cancel stops them now
//     startRoutine                  its first step runs at once
//   at a point of the frame:
//     destroy                       removal point (6): the object stays whole until then
//     loadScene, unloadScene, and loadSceneNow called from a step: scene-load point (6),
//                                   after removals; a load asked for while loading waits
//                                   for the next frame's end
//     requestQuit                   after the scene loads (6)
// A call that can't be honoured (a dead handle, a parent cycle, an unknown name) logs one
// line and does nothing, in release builds too.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adnet/AdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/audio/Audio.h"
#include "platform/image/ImageDecoder.h"
#include "platform/input/Keys.h"
#include "platform/input/Pointers.h"
#include "platform/log/Log.h"
#include "platform/net/UrlOpener.h"
#include "platform/object/GameObject.h"
#include "platform/random/Random.h"
#include "platform/render/Canvas.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneLoader.h"
#include "platform/share/Sharing.h"
#include "platform/time/Clock.h"
#include "platform/time/Routine.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tweens.h"

namespace sky {

class FileStore;
class Settings;
class Camera;
class SpriteRenderer;
class Collider;

struct EngineOptions {
    std::filesystem::path dataDir;  // settings live here; created on first use
    uint64_t seed = 1;
    ScreenSize screen{540, 960};
};

// The services that differ by platform, chosen by whoever makes the engine (the desktop's
// window, the headless runner, the browser's page, a test); the engine makes none of them.
struct EngineServices {
    std::shared_ptr<FileStore> fileStore;  // where the settings file is kept: the desktop's disk when empty
    std::unique_ptr<AdNetwork> adNetwork;  // its events may come from its own thread
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<Sharing> sharing;
};

class Engine {
public:
    // Throws std::invalid_argument when a service other than the file store is missing.
    Engine(EngineOptions options, EngineServices services);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- objects ---------------------------------------------------------------------
    // A scene object of the scene being built (or of the active scene).
    ObjectHandle createObject(std::string name, ObjectHandle parent = {});
    // A template: outside every scene, never updated, drawn or found; it goes with the scene
    // that built it.
    ObjectHandle createTemplate(std::string name, ObjectHandle parent = {});
    template <class T> T& add(ObjectHandle h) {
        auto c = std::make_unique<T>();
        c->steps_ = Component::stepsOf<T>();
        T& ref = *c;
        attach(h, std::move(c));
        return ref;
    }
    // Copies a template (or any object) with its children into the active scene. References
    // inside the original are remapped into the copy.
    ObjectHandle instantiate(ObjectHandle original, Vec3 position, Quat rotation = {});
    // Takes effect at the end of the frame; removing an absent object does nothing.
    void destroy(ObjectHandle h);

    // Inline: every pass of the frame looks objects up, several times an object.
    GameObject* get(ObjectHandle h) const {
        if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.object.get() : nullptr;
    }
    template <class T> T* get(ObjectHandle h) const {
        GameObject* o = get(h);
        return o ? o->get<T>() : nullptr;
    }
    Component* get(ComponentHandle h) const;
    bool alive(ObjectHandle h) const { return get(h) != nullptr; }

    // Look-ups see active scene objects only, oldest first.
    ObjectHandle find(std::string_view name) const;
    ObjectHandle findWithTag(std::string_view tag) const;
    std::vector<ObjectHandle> findAllWithTag(std::string_view tag) const;
    // Every live scene object (active or not), oldest first.
    const std::vector<ObjectHandle>& sceneObjects() const { return order_; }

    void setActive(ObjectHandle h, bool active);
    bool activeInHierarchy(ObjectHandle h) const;
    void setParent(ObjectHandle child, ObjectHandle parent);

    // Position, rotation and scale in the world from one walk up the parents, for the passes
    // that need all three (bounds, drawing). A removed object reads as the identity.
    WorldTransform worldTransform(ObjectHandle h) const;
    Vec3 worldPosition(ObjectHandle h) const;
    void setWorldPosition(ObjectHandle h, Vec3 p);
    Quat worldRotation(ObjectHandle h) const;
    void setWorldRotation(ObjectHandle h, Quat q);
    Vec3 lossyScale(ObjectHandle h) const;

    SpriteRenderer* spriteRenderer(ObjectHandle h) const;
    ObjectHandle mainCameraObject() const;  // first active object tagged "MainCamera" with a Camera
    Camera* mainCamera() const;

    // ---- messages, calls by name, routines -------------------------------------------
    // Sends to every component of the object that answers the name. Returns whether one did;
    // with requireReceiver a message nobody answers is logged.
    bool sendMessage(ObjectHandle h, std::string_view name, const Arg& arg = {}, bool requireReceiver = false);
    void invoke(Component& c, std::string_view name, double delay);
    void invokeRepeating(Component& c, std::string_view name, double first, double period);
    void cancelInvoke(Component& c, std::string_view name = {});
    void startRoutine(Component& c, Routine r);

    // ---- scenes ----------------------------------------------------------------------
    using SceneBuild = std::function<void(Engine&)>;
    // Build index is the order of registration.
    void registerScene(std::string name, SceneBuild build);
    // Requests a load; it happens at the end of the frame, after removals.
    void loadScene(std::string_view name, LoadMode mode = LoadMode::Single) { scenes_.request(name, mode); }
    void loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    void unloadScene(std::string_view name) { scenes_.requestUnload(name); }
    // Loads at once (start-up and tests); from inside a step it is a request like loadScene.
    // Returns false for an unknown scene.
    bool loadSceneNow(std::string_view name, LoadMode mode = LoadMode::Single);
    bool hasScene(std::string_view name) const { return scenes_.has(name); }
    // A load asked for this frame (or while loading) that has not happened yet.
    bool sceneLoadPending() const { return scenes_.loadPending(); }
    std::vector<std::string> loadedScenes() const { return scenes_.loadedNames(); }  // bottom first
    std::string sceneName(SceneId id) const { return scenes_.nameOf(id); }

    // ---- frames and input ------------------------------------------------------------
    void frame(double realSeconds);
    void pointerDown(int pointer, Vec2 screenPixels) { pointers_.down(pointer, screenPixels); }  // pixels from the bottom-left
    void pointerUp(int pointer, Vec2 screenPixels) { pointers_.up(pointer, screenPixels); }
    // The topmost active object with a collider under a screen point.
    ObjectHandle hitTest(Vec2 screenPixels) const { return Pointers::hitTest(*this, screenPixels); }
    Vec2 lastPointer() const { return pointers_.last(); }

    // Runs the creation steps of everything created since the last call. The engine calls it
    // after every step it dispatches; code that drives the engine from outside may call it too.
    void flushStarts();

    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Runs every quit step and saves settings, once.
    void applicationQuit();
    bool hasQuit() const { return quitDone_; }

    // ---- systems ---------------------------------------------------------------------
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    float timeScale() const { return clock_.timeScale; }
    void setTimeScale(float s) { clock_.timeScale = s; }
    Timers& timers() { return timers_; }
    Tweens& tweens() { return tweens_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Settings& settings();
    SpriteRegistry& sprites() { return sprites_; }
    const SpriteRegistry& sprites() const { return sprites_; }
    const std::filesystem::path& dataDir() const { return options_.dataDir; }

    ScreenSize screen() const { return screen_; }
    // A size other than the one in use is announced at the next frame's start.
    void setScreen(ScreenSize s);
    void setRenderer(Renderer* r) {
        renderer_ = r;
        redraw_ = true;
    }
    Renderer* renderer() const { return renderer_; }
    // Draws the frame; false when the picture is the same as the last one drawn, so nothing
    // was drawn or presented (the window keeps showing it).
    bool draw();
    bool drewLastFrame() const { return drewLastFrame_; }
    // The window lost its picture (exposed, resized): the next frame draws whatever happens.
    void requestRedraw() { redraw_ = true; }
    // Makes the canvases that frames are captured on; none until the program gives one.
    using CanvasMaker = std::function<std::unique_ptr<Canvas>(const SpriteRegistry&, int width, int height)>;
    void setCanvasMaker(CanvasMaker make) { canvasMaker_ = std::move(make); }
    // The frame as the player sees it, drawn now off screen at the screen's size, as a PNG
    // file's bytes; empty without a canvas maker or when the canvas fails. The window and the
    // next frame are not touched.
    std::vector<uint8_t> captureFrame();

    // Decodes downloaded pictures; none until a backend gives one.
    const ImageDecoder* imageDecoder() const { return imageDecoder_.get(); }
    void setImageDecoder(std::unique_ptr<ImageDecoder> d) { imageDecoder_ = std::move(d); }
    UrlOpener& urlOpener() { return *urlOpener_; }
    Sharing& sharing() { return *sharing_; }
    const Sharing& sharing() const { return *sharing_; }
    // The window fills the keyboard; components poll it in their per-frame step.
    Keys& keys() { return keys_; }
    AnalyticsLogger& analytics() { return *analytics_; }
    void setAnalytics(std::unique_ptr<AnalyticsLogger> a) { analytics_ = a ? std::move(a) : std::make_unique<NoAnalytics>(); }
    // Its ads go on screen once a frame, after the scene loads.
    AdNetwork& adNetwork() { return *adNetwork_; }

    Audio& audio() { return *audio_; }
    void setAudio(std::unique_ptr<Audio> audio);
    AudioClip addClip(const std::string& name, Audio::WavMaker makeWav);
    AudioClip findClip(const std::string& name) const;
    void playClipAtPoint(AudioClip clip, Vec3 where, float volume = 1);

private:
    friend class SceneLoader;
    friend class Pointers;
    struct Slot {
        uint32_t generation = 1;
        std::unique_ptr<GameObject> object;
    };
    struct RoutineEntry {
        ObjectHandle owner;
        Routine::Handle handle;
    };
    // Held while any step runs: what would free objects under a running pass waits instead.
    struct Pass {
        explicit Pass(Engine& e) : engine(e) { ++engine.passDepth_; }
        ~Pass() { --engine.passDepth_; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Engine& engine;
    };

    // Runs one step on the components of an object that override it, over the components
    // there when it begins (a step may add more; they wait for their creation step) and
    // stopping if the object is freed.
    template <class Fn> void dispatch(ObjectHandle h, Step step, Fn&& fn) {
        GameObject* o = get(h);
        if (!o || !(o->steps_ & step)) return;
        for (size_t i = 0, n = o->components_.size(); i < n; ++i) {
            Component& c = *o->components_[i];
            if (c.steps_ & step) fn(c);
            if (!get(h)) return;
        }
    }

    ObjectHandle allocate(std::string name, ObjectHandle parent, bool isTemplate);
    void attach(ObjectHandle h, std::unique_ptr<Component> c);
    ObjectHandle copyTree(ObjectHandle original, ObjectHandle parent, std::unordered_map<uint64_t, ObjectHandle>& map);
    void markForRemoval(GameObject& o);
    void freeObject(ObjectHandle h);
    void runUpdates();
    void runTimers();
    void runRoutines();
    void checkVisibility();
    void processRemovals();
    void announceScreen();
    // Scene loading's hooks into the world.
    void removeSceneNow(SceneId id);
    void sceneReplaced();
    void buildScene(const SceneLoader::Build& build);

    EngineOptions options_;
    Log log_;
    Clock clock_;
    Timers timers_;
    Tweens tweens_;
    Random random_;
    SpriteRegistry sprites_;
    std::shared_ptr<FileStore> fileStore_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<ImageDecoder> imageDecoder_;
    std::unique_ptr<UrlOpener> urlOpener_;
    std::unique_ptr<Sharing> sharing_;
    CanvasMaker canvasMaker_;
    std::unique_ptr<Canvas> captureCanvas_;  // kept for the next capture while the screen keeps its size
    std::unique_ptr<AnalyticsLogger> analytics_ = std::make_unique<NoAnalytics>();
    Keys keys_;
    std::unique_ptr<AdNetwork> adNetwork_;  // after log_: its thread writes to the log until it stops
    Renderer* renderer_ = nullptr;
    ScreenSize screen_;
    bool screenChanged_ = false;

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<ObjectHandle> order_;     // live scene objects, oldest first
    // Those with a component that updates, oldest first. The serial is kept beside the handle:
    // removal steps may add objects while freed ones are still listed.
    struct Updating {
        uint64_t serial;
        ObjectHandle object;
    };
    std::vector<Updating> updating_;
    std::vector<ObjectHandle> removals_;
    std::vector<ComponentHandle> pendingStart_;
    std::vector<ComponentHandle> deferredStart_;  // waiting for their object to become active
    std::vector<RoutineEntry> routines_;
    Pointers pointers_;
    uint64_t serial_ = 0;
    SceneLoader scenes_;

    std::vector<std::pair<std::string, Audio::WavMaker>> clips_;
    bool flushing_ = false;
    int passDepth_ = 0;
    std::vector<std::unique_ptr<Component>> orphans_;  // added to removed objects; gone at the frame's end
    bool quitRequested_ = false;
    bool quitDone_ = false;

    // Draw list kept between frames so drawing does not allocate in steady state.
    struct DrawItem {
        const GameObject* object;
        int layer, order;
    };
    std::vector<DrawItem> drawList_;
    uint64_t lastFrameHash_ = 0;
    bool redraw_ = true;
    bool drewLastFrame_ = false;
};

}  // namespace sky
