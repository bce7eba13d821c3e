#pragma once
// The Engine owns everything a running game has: objects and scenes, clock, timers, tweens,
// routines, settings, log, random source and the services it is given. Tests make their own,
// with a temporary data folder, a fixed seed and recording services. It is a facade over its
// modules; each group of calls below says which module does the work, as box2d.h does.
//
// The order of a frame is written in one place, beside the code that runs it: Engine::frame
// in Engine.cpp. Creation steps run once, after the call that created the object returns and
// before the frame ends, so the creator can still set a copy up.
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
//     destroy                       the end of the frame's removals: the object stays whole
//                                   until then
//     loadScene, unloadScene, and loadSceneNow called from a step: the end of the frame's
//                                   scene loads, after removals; a load asked for while
//                                   loading waits for the next frame's end
//     requestQuit                   the end of the frame, after the scene loads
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
#include "platform/audio/SoundBank.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/PictureLoader.h"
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
#include "platform/time/Routines.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tweens.h"

namespace sky {

class FileStore;
class Settings;
class Camera;
class SpriteRenderer;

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
    // Where a picture is read and decoded: empty, where the view asks for it (headless, tests).
    std::unique_ptr<PictureLoader> pictureLoader;
};

class Engine {
public:
    // Throws std::invalid_argument when a service other than the file store is missing.
    Engine(EngineOptions options, EngineServices services);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Objects (Engine.cpp, object/): scene objects and templates, their components, copies and removal.
    // A scene object of the scene being built (or of the active scene).
    ObjectHandle createObject(std::string name, ObjectHandle parent = {});
    // A template: outside every scene, never updated, drawn or found; it goes with the scene
    // that built it.
    ObjectHandle createTemplate(std::string name, ObjectHandle parent = {});
    template <class T> T& add(ObjectHandle h) {
        auto c = std::make_unique<T>();
        c->steps_ = Component::stepsOf<T>();
        c->role_ = Component::roleOf<T>();
        c->type_ = Component::typeOf<T>();
        T& ref = *c;
        attach(h, std::move(c));
        return ref;
    }
    // Copies a template (or any object) with its children into the active scene. References
    // inside the original are remapped into the copy.
    ObjectHandle instantiate(ObjectHandle original, Vec3 position, Quat rotation = {});
    // Takes effect at the end of the frame; removing an absent object does nothing.
    void destroy(ObjectHandle h);
    // The object a handle names, or null once it is gone. Inline: every pass of the frame looks
    // objects up, several times an object.
    GameObject* object(ObjectHandle h) const {
        if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.object.get() : nullptr;
    }
    // A component, or null: the object's first of class T, or the one a handle names.
    template <class T> T* component(ObjectHandle h) const {
        GameObject* o = object(h);
        return o ? o->get<T>() : nullptr;
    }
    Component* component(ComponentHandle h) const;
    bool alive(ObjectHandle h) const { return object(h) != nullptr; }
    SpriteRenderer* spriteRenderer(ObjectHandle h) const {
        const GameObject* o = object(h);
        return o ? o->renderer() : nullptr;
    }
    void setActive(ObjectHandle h, bool active);
    bool activeInHierarchy(ObjectHandle h) const;
    void setParent(ObjectHandle child, ObjectHandle parent);

    // Look-ups (Engine.cpp): active scene objects only, oldest first.
    ObjectHandle find(std::string_view name) const;
    ObjectHandle findWithTag(std::string_view tag) const;
    std::vector<ObjectHandle> findAllWithTag(std::string_view tag) const;
    ObjectHandle mainCameraObject() const;  // first active object tagged "MainCamera" with a Camera
    Camera* mainCamera() const;
    // Every live scene object (active or not), oldest first.
    const std::vector<ObjectHandle>& sceneObjects() const { return order_; }

    // Transforms (object/TransformMath): world position, rotation and scale from one walk up the
    // parents. A removed object reads as the identity.
    WorldTransform worldTransform(ObjectHandle h) const;
    Vec3 worldPosition(ObjectHandle h) const;  // the walk, for the position alone
    void setWorldPosition(ObjectHandle h, Vec3 p);
    Quat worldRotation(ObjectHandle h) const { return worldTransform(h).rotation; }
    void setWorldRotation(ObjectHandle h, Quat q);
    Vec3 lossyScale(ObjectHandle h) const { return worldTransform(h).scale; }

    // Messages and calls by name (object/Messages, time/Timers), routines (time/Routines).
    // Sends to every component of the object that answers the name. Returns whether one did;
    // with requireReceiver a message nobody answers is logged.
    bool sendMessage(ObjectHandle h, std::string_view name, const Arg& arg = {}, bool requireReceiver = false);
    void invoke(Component& c, std::string_view name, double delay);
    void invokeRepeating(Component& c, std::string_view name, double first, double period);
    void cancelInvoke(Component& c, std::string_view name = {});
    void startRoutine(Component& c, Routine r) { routines_.start(c.object(), std::move(r)); }

    // Scenes (scene/SceneLoader): by name or build index (the order of registration), single or additive.
    using SceneBuild = std::function<void(Engine&)>;
    void registerScene(std::string name, SceneBuild build) { scenes_.add(std::move(name), std::move(build)); }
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

    // Frames and quitting (Engine.cpp): one frame at a time, in the order Engine::frame gives.
    void frame(double realSeconds);
    // Runs the creation steps of everything created since the last call. The engine calls it
    // after every step it dispatches; code that drives the engine from outside may call it too.
    void flushStarts();
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Runs every quit step and saves settings, once.
    void applicationQuit();
    bool hasQuit() const { return quitDone_; }

    // Input (input/Pointers, input/Keys): screen pixels from the bottom-left.
    void pointerDown(int pointer, Vec2 screenPixels) { pointers_.down(pointer, screenPixels); }
    void pointerUp(int pointer, Vec2 screenPixels) { pointers_.up(pointer, screenPixels); }
    // The topmost active object with a collider under a screen point.
    ObjectHandle hitTest(Vec2 screenPixels) const { return Pointers::hitTest(*this, screenPixels); }
    Vec2 lastPointer() const { return pointers_.last(); }
    // The window fills the keyboard; components poll it in their per-frame step.
    Keys& keys() { return keys_; }

    // Time (time/Clock, time/Timers) and tweens (tween/Tweens).
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    float timeScale() const { return clock_.timeScale; }
    void setTimeScale(float s) { clock_.timeScale = s; }
    Tweens& tweens() { return tweens_; }

    // Screen and drawing (render/Draw, render/Visibility): the window gives the renderer.
    ScreenSize screen() const { return screen_; }
    // A size other than the one in use is announced at the next frame's start.
    void setScreen(ScreenSize s);
    void setRenderer(Renderer* r) {
        renderer_ = r;
        redraw_ = true;
    }
    Renderer* renderer() const { return renderer_; }
    SpriteRegistry& sprites() { return sprites_; }
    const SpriteRegistry& sprites() const { return sprites_; }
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
    // Reads and decodes pictures off the frame, as the services say (a thread of its own in a
    // window, the page's decoder in the browser). Both set before the first picture.
    PictureLoader& pictureLoader() { return *pictureLoader_; }
    void setPictureLoading(PictureLoader::Pace pace, PictureLoader::PageDecode pageDecode = {}) {
        pictureLoader_ = std::make_unique<PictureLoader>(pace, std::move(pageDecode));
    }

    // Sound (audio/SoundBank): clips by name on the silent device until the window opens one.
    Audio& audio() { return sounds_.device(); }
    void setAudio(std::unique_ptr<Audio> audio) { sounds_.setDevice(std::move(audio)); }
    AudioClip addClip(const std::string& name, Audio::WavMaker makeWav) { return sounds_.add(name, std::move(makeWav)); }
    AudioClip findClip(const std::string& name) const { return sounds_.find(name); }
    void playClipAtPoint(AudioClip clip, Vec3 where, float volume = 1) { sounds_.playAtPoint(clip, where, volume); }

    // Stored settings (storage/Settings), log (log/), random source (random/).
    Settings& settings();
    const std::filesystem::path& dataDir() const { return options_.dataDir; }
    Log& log() { return log_; }
    Random& random() { return random_; }

    // Services given at construction (net/, share/, adnet/) and analytics (analytics/).
    UrlOpener& urlOpener() { return *urlOpener_; }
    Sharing& sharing() { return *sharing_; }
    const Sharing& sharing() const { return *sharing_; }
    // Its ads go on screen once a frame, after the scene loads.
    AdNetwork& adNetwork() { return *adNetwork_; }
    // No events go anywhere until the program gives a logger: its own failures go to this log.
    AnalyticsLogger& analytics() { return *analytics_; }
    void setAnalytics(std::unique_ptr<AnalyticsLogger> a) { analytics_ = a ? std::move(a) : std::make_unique<NoAnalytics>(); }

private:
    friend class SceneLoader;
    friend class Pointers;
    friend struct TimersTestAccess;
    struct Slot {
        uint32_t generation = 1;
        std::unique_ptr<GameObject> object;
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
        GameObject* o = object(h);
        if (!o || !(o->steps_ & step)) return;
        for (size_t i = 0, n = o->components_.size(); i < n; ++i) {
            Component& c = *o->components_[i];
            if (c.steps_ & step) fn(c);
            if (!object(h)) return;
        }
    }

    // The oldest active scene object that `match` takes, if any.
    template <class Match> ObjectHandle firstActive(const Match& match) const {
        for (ObjectHandle h : order_)
            if (const GameObject* o = object(h); o && match(*o) && activeInHierarchy(h)) return h;
        return {};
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
    void buildScene(const SceneLoader::Build& build) { build(*this); }

    EngineOptions options_;
    Log log_;
    Clock clock_;
    Timers timers_;
    Tweens tweens_;
    Random random_;
    SpriteRegistry sprites_;
    std::shared_ptr<FileStore> fileStore_;
    std::unique_ptr<Settings> settings_;
    SoundBank sounds_;
    std::unique_ptr<ImageDecoder> imageDecoder_;
    std::unique_ptr<PictureLoader> pictureLoader_ = std::make_unique<PictureLoader>();  // after the decoder its work uses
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
    Routines routines_;
    Pointers pointers_;
    uint64_t serial_ = 0;
    SceneLoader scenes_;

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
