#include "platform/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/adnet/AdNetwork.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"
#include "platform/ui/UIText.h"

namespace sky {

Engine::Engine(EngineOptions options, EngineServices services)
    : options_(std::move(options)), random_(options_.seed), fileStore_(std::move(services.fileStore)),
      audio_(std::make_unique<SilentAudio>()), urlOpener_(std::move(services.urlOpener)),
      sharing_(std::move(services.sharing)), adNetwork_(std::move(services.adNetwork)), screen_(options_.screen) {
    if (!adNetwork_ || !urlOpener_ || !sharing_)
        throw std::invalid_argument("The engine needs an ad network, a URL opener and a sharing service");
}

Engine::~Engine() {
    // Scene objects go first, while every system they may touch still exists.
    for (auto& r : routines_) r.handle.destroy();
    routines_.clear();
    for (auto& slot : slots_) slot.object.reset();
}

Settings& Engine::settings() {
    if (!settings_) settings_ = std::make_unique<Settings>(options_.dataDir / "settings.db", log_, fileStore_);
    return *settings_;
}

// ---- objects -----------------------------------------------------------------------------

ObjectHandle Engine::allocate(std::string name, ObjectHandle parent, bool isTemplate) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = std::make_unique<GameObject>();
    GameObject& o = *slot.object;
    o.name = std::move(name);
    o.handle_ = ObjectHandle{index, slot.generation};
    o.template_ = isTemplate;
    o.serial_ = ++serial_;
    o.scene_ = scenes_.current();
    if (!isTemplate) order_.push_back(o.handle_);
    if (parent) setParent(o.handle_, parent);
    return o.handle_;
}

ObjectHandle Engine::createObject(std::string name, ObjectHandle parent) { return allocate(std::move(name), parent, false); }

ObjectHandle Engine::createTemplate(std::string name, ObjectHandle parent) { return allocate(std::move(name), parent, true); }

void Engine::attach(ObjectHandle h, std::unique_ptr<Component> c) {
    GameObject* o = get(h);
    c->engine_ = this;
    if (!o) {
        // The caller holds a reference to it until its step ends; it belongs to no object and
        // never runs a step.
        log_.write("A component can't be added to a removed object.");
        c->handle_ = ComponentHandle{h, 0};
        orphans_.push_back(std::move(c));
        return;
    }
    c->handle_ = ComponentHandle{h, uint32_t(o->components_.size())};
    c->started_ = false;
    if (auto* r = dynamic_cast<SpriteRenderer*>(c.get()); r && !o->renderer_) o->renderer_ = r;
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && !o->collider_) o->collider_ = col;
    if (auto* t = dynamic_cast<UIText*>(c.get()); t && !o->text_) o->text_ = t;
    o->steps_ |= c->steps_;
    if (!o->template_) {
        pendingStart_.push_back(c->handle_);
        if ((c->steps_ & kUpdate) && !o->updating_) {
            // Kept in creation order, as the per-frame pass runs; a component added to an old
            // object is the rare case that inserts.
            o->updating_ = true;
            const Updating entry{o->serial_, h};
            auto at = std::upper_bound(updating_.begin(), updating_.end(), entry,
                                       [](const Updating& x, const Updating& y) { return x.serial < y.serial; });
            updating_.insert(at, entry);
        }
    }
    o->components_.push_back(std::move(c));
}

Component* Engine::get(ComponentHandle h) const {
    GameObject* o = get(h.object);
    if (!o || h.slot >= o->components_.size()) return nullptr;
    return o->components_[h.slot].get();
}

ObjectHandle Engine::copyTree(ObjectHandle original, ObjectHandle parent, std::unordered_map<uint64_t, ObjectHandle>& map) {
    const GameObject& src = *get(original);
    ObjectHandle h = allocate(src.name, {}, false);
    GameObject& dst = *get(h);
    dst.tag = src.tag;
    dst.activeSelf = src.activeSelf;
    dst.transform.localPosition = src.transform.localPosition;
    dst.transform.localRotation = src.transform.localRotation;
    dst.transform.localScale = src.transform.localScale;
    if (parent) setParent(h, parent);
    map[RefRemap::key(original)] = h;
    for (auto& c : src.components_) attach(h, c->clone());
    // Children are copied after the parent's components so handles stay in tree order.
    std::vector<ObjectHandle> children = src.transform.children;
    for (ObjectHandle child : children)
        if (get(child)) copyTree(child, h, map);
    return h;
}

ObjectHandle Engine::instantiate(ObjectHandle original, Vec3 position, Quat rotation) {
    if (!get(original)) return {};
    // Copies go to the active scene, never to one still being built elsewhere.
    SceneId saved = scenes_.useActive();
    std::unordered_map<uint64_t, ObjectHandle> map;
    ObjectHandle root = copyTree(original, {}, map);
    scenes_.restore(saved);
    RefRemap remap(map);
    for (auto& [key, copy] : map)
        for (auto& c : get(copy)->components_) c->remapRefs(remap);
    GameObject& r = *get(root);
    r.transform.localPosition = position;
    r.transform.localRotation = rotation;
    return root;
}

void Engine::markForRemoval(GameObject& o) {
    if (o.removing_) return;
    o.removing_ = true;
    removals_.push_back(o.handle_);
    for (ObjectHandle child : o.transform.children)
        if (GameObject* c = get(child)) markForRemoval(*c);
}

void Engine::destroy(ObjectHandle h) {
    if (GameObject* o = get(h)) markForRemoval(*o);
}

void Engine::freeObject(ObjectHandle h) {
    GameObject* o = get(h);
    if (!o) return;
    // A removal step may add components (never started): only the ones there now are told.
    dispatch(h, kDestroy, [](Component& c) { c.onDestroy(); });
    if (GameObject* p = get(o->transform.parent)) {
        auto& siblings = p->transform.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
    }
    Slot& slot = slots_[h.index];
    slot.object.reset();
    if (++slot.generation == 0) slot.generation = 1;
    free_.push_back(h.index);
}

ObjectHandle Engine::find(std::string_view name) const {
    for (ObjectHandle h : order_) {
        const GameObject* o = get(h);
        if (o && o->name == name && activeInHierarchy(h)) return h;
    }
    return {};
}

ObjectHandle Engine::findWithTag(std::string_view tag) const {
    for (ObjectHandle h : order_) {
        const GameObject* o = get(h);
        if (o && o->tag == tag && activeInHierarchy(h)) return h;
    }
    return {};
}

std::vector<ObjectHandle> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<ObjectHandle> out;
    for (ObjectHandle h : order_) {
        const GameObject* o = get(h);
        if (o && o->tag == tag && activeInHierarchy(h)) out.push_back(h);
    }
    return out;
}

void Engine::setActive(ObjectHandle h, bool active) {
    if (GameObject* o = get(h)) o->activeSelf = active;
}

bool Engine::activeInHierarchy(ObjectHandle h) const {
    for (const GameObject* o = get(h); o; o = get(o->transform.parent))
        if (!o->activeSelf) return false;
    return get(h) != nullptr;
}

void Engine::setParent(ObjectHandle child, ObjectHandle parent) {
    GameObject* c = get(child);
    if (!c) return;
    for (const GameObject* p = get(parent); p; p = get(p->transform.parent))
        if (p == c) {
            log_.write("Can't make " + c->name + " a child of itself or of its own child " + get(parent)->name + ".");
            return;
        }
    if (GameObject* old = get(c->transform.parent)) {
        auto& siblings = old->transform.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    c->transform.parent = {};
    if (GameObject* p = get(parent)) {
        c->transform.parent = parent;
        p->transform.children.push_back(child);
    }
}

// 2D transforms: a parent's rotation about z and its scale carry over to its children.
WorldTransform Engine::worldTransform(ObjectHandle h) const {
    const GameObject* o = get(h);
    if (!o) return {};
    const Transform& t = o->transform;
    if (!get(t.parent)) return {t.localPosition, t.localRotation, t.localScale};
    const WorldTransform p = worldTransform(t.parent);
    const Vec3 l = t.localPosition, s = t.localScale;
    const Vec2 r = rotate({l.x * p.scale.x, l.y * p.scale.y}, p.rotation.zTurn());
    return {{p.position.x + r.x, p.position.y + r.y, p.position.z + l.z * p.scale.z},
            p.rotation * t.localRotation,
            {s.x * p.scale.x, s.y * p.scale.y, s.z * p.scale.z}};
}

Vec3 Engine::worldPosition(ObjectHandle h) const { return worldTransform(h).position; }

void Engine::setWorldPosition(ObjectHandle h, Vec3 p) {
    GameObject* o = get(h);
    if (!o) return;
    const GameObject* parent = get(o->transform.parent);
    if (!parent) {
        o->transform.localPosition = p;
        return;
    }
    Vec3 pp = worldPosition(parent->handle_);
    Vec3 ps = lossyScale(parent->handle_);
    Vec2 r = rotate({p.x - pp.x, p.y - pp.y}, worldRotation(parent->handle_).zTurn().inverse());
    o->transform.localPosition = {ps.x != 0 ? r.x / ps.x : 0, ps.y != 0 ? r.y / ps.y : 0, ps.z != 0 ? (p.z - pp.z) / ps.z : 0};
}

namespace {
Quat inverse(Quat q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n == 0) return {};
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
}  // namespace

Quat Engine::worldRotation(ObjectHandle h) const { return worldTransform(h).rotation; }

void Engine::setWorldRotation(ObjectHandle h, Quat q) {
    GameObject* o = get(h);
    if (!o) return;
    const GameObject* p = get(o->transform.parent);
    o->transform.localRotation = p ? inverse(worldRotation(p->handle_)) * q : q;
}

Vec3 Engine::lossyScale(ObjectHandle h) const { return worldTransform(h).scale; }

SpriteRenderer* Engine::spriteRenderer(ObjectHandle h) const {
    GameObject* o = get(h);
    return o ? o->renderer_ : nullptr;
}

ObjectHandle Engine::mainCameraObject() const {
    for (ObjectHandle h : order_) {
        const GameObject* o = get(h);
        if (o && o->tag == "MainCamera" && o->get<Camera>() && activeInHierarchy(h)) return h;
    }
    return {};
}

Camera* Engine::mainCamera() const { return get<Camera>(mainCameraObject()); }

// ---- messages and calls by name ----------------------------------------------------------

bool Engine::sendMessage(ObjectHandle h, std::string_view name, const Arg& arg, bool requireReceiver) {
    Pass pass(*this);
    GameObject* o = get(h);
    bool answered = false;
    if (o) {
        // A handler may add components; walk by index over the ones there now.
        size_t n = o->components_.size();
        for (size_t i = 0; i < n; ++i) {
            Component& c = *o->components_[i];
            if (const Method* m = findMethod(c.methods(), name)) {
                m->call(c, arg);
                answered = true;
            }
        }
    }
    if (!answered && requireReceiver) log_.write("SendMessage " + std::string(name) + " has no receiver!");
    flushStarts();
    return answered;
}

void Engine::invoke(Component& c, std::string_view name, double delay) { invokeRepeating(c, name, delay, 0); }

void Engine::invokeRepeating(Component& c, std::string_view name, double first, double period) {
    const Method* m = findMethod(c.methods(), name);
    if (!m) {
        log_.write("Trying to Invoke method: " + std::string(name) + " couldn't be called.");
        return;
    }
    timers_.schedule(c.handle(), m, clock_.time + std::max(0.0, first), period);
}

void Engine::cancelInvoke(Component& c, std::string_view name) {
    if (name.empty()) return timers_.cancel(c.handle());
    const Method* m = findMethod(c.methods(), name);
    if (!m) {
        log_.write("Trying to CancelInvoke method: " + std::string(name) + " which doesn't exist.");
        return;
    }
    timers_.cancel(c.handle(), m);
}

void Engine::startRoutine(Component& c, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back({c.object(), h});
}

// ---- scenes -------------------------------------------------------------------------------

void Engine::registerScene(std::string name, SceneBuild build) { scenes_.add(std::move(name), std::move(build)); }

void Engine::loadScene(int buildIndex, LoadMode mode) {
    std::string name = scenes_.nameAt(buildIndex);
    if (name.empty()) {
        log_.write("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    loadScene(name, mode);
}

bool Engine::loadSceneNow(std::string_view name, LoadMode mode) {
    if (passDepth_ > 0) {
        // Unloading now would free objects the running pass still walks over.
        loadScene(name, mode);
        return hasScene(name);
    }
    Pass pass(*this);
    return scenes_.loadNow(*this, name, mode);
}

void Engine::removeSceneNow(SceneId id) {
    // Every object of the scene, templates too, goes now: the scene is being replaced.
    for (Slot& slot : slots_)
        if (GameObject* o = slot.object.get(); o && o->scene_ == id) markForRemoval(*o);
    processRemovals();
}

void Engine::sceneReplaced() {
    pointers_.forgetPresses();
    clock_.sceneLoadTime = clock_.time;
}

void Engine::buildScene(const SceneLoader::Build& build) { build(*this); }

// ---- frame ----------------------------------------------------------------------------------

void Engine::flushStarts() {
    // A creation step may create more objects (their steps run in this same pass) or send a
    // message that flushes again: the outer pass picks those up, so a nested call does nothing.
    if (flushing_) return;
    Pass pass(*this);
    flushing_ = true;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        ComponentHandle h = pendingStart_[i];
        Component* c = get(h);
        if (!c || c->started_) continue;
        if (!activeInHierarchy(h.object)) {
            deferredStart_.push_back(h);
            continue;
        }
        c->started_ = true;
        if (c->steps_ & kStart) c->start();
    }
    pendingStart_.clear();  // keeps its capacity: no allocation in steady state
    flushing_ = false;
}

void Engine::runUpdates() {
    // Components of inactive objects start once their object is active.
    size_t waiting = 0;
    for (ComponentHandle h : deferredStart_) {
        if (!get(h)) continue;
        if (activeInHierarchy(h.object)) pendingStart_.push_back(h);
        else deferredStart_[waiting++] = h;
    }
    deferredStart_.resize(waiting);
    flushStarts();
    // Objects created during the pass get their first update next frame.
    const size_t n = updating_.size();
    for (size_t i = 0; i < n; ++i) {
        ObjectHandle h = updating_[i].object;
        GameObject* o = get(h);
        if (!o || !o->activeSelf || !activeInHierarchy(h)) continue;
        dispatch(h, kUpdate, [](Component& c) {
            if (c.started_) c.update();
        });
    }
    flushStarts();
}

void Engine::runTimers() {
    timers_.runDue(clock_.time, [&](ComponentHandle target, const Method& m) {
        Component* c = get(target);
        if (!c) return false;
        m.call(*c, Arg{});
        flushStarts();
        return get(target) != nullptr;
    });
}

void Engine::runRoutines() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& r = routines_[i];
        if (!r.handle) continue;
        if (!get(r.owner)) {
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        if (!activeInHierarchy(r.owner) || r.handle.promise().wakeAt > clock_.time) continue;
        r.handle.promise().wakeAt = 0;
        Routine::Handle h = r.handle;
        h.resume();  // may start new routines: routines_ can grow, so index again afterwards
        if (h.done()) {
            h.destroy();
            routines_[i].handle = {};
        }
        flushStarts();
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

void Engine::checkVisibility() {
    const Camera* cam = mainCamera();
    if (!cam) return;
    const Bounds view = cam->viewBounds();
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        ObjectHandle h = order_[i];
        GameObject* o = get(h);
        if (!o || !o->renderer_ || o->removing_ || !o->activeSelf) continue;
        // A box around a point inside the view overlaps it whatever its size and turn, so
        // only a sprite whose centre is outside needs its bounds: few of them, in play.
        bool seen = false;
        if (o->renderer_->sprite) {
            const Vec3 p = get(o->transform.parent) ? worldPosition(h) : o->transform.localPosition;
            const bool centreIn = p.x > view.minX && p.x < view.maxX && p.y > view.minY && p.y < view.maxY;
            seen = centreIn || o->renderer_->bounds().overlaps(view);
        }
        bool wasSeen = o->seen_;
        o->seen_ = seen;
        if (wasSeen && !seen) {
            dispatch(h, kInvisible, [](Component& c) { c.onBecameInvisible(); });
            flushStarts();
        }
    }
}

void Engine::processRemovals() {
    // Removal steps may remove more objects; those go in the same pass.
    for (size_t i = 0; i < removals_.size(); ++i) freeObject(removals_[i]);
    if (removals_.empty()) return;
    removals_.clear();
    std::erase_if(order_, [&](ObjectHandle h) { return get(h) == nullptr; });
    std::erase_if(updating_, [&](const Updating& u) { return get(u.object) == nullptr; });
}

void Engine::setScreen(ScreenSize s) {
    // A new scale counts as a new screen too: a window moved to a sharper display keeps its
    // size in pixels but its buttons must grow.
    if (s.width == screen_.width && s.height == screen_.height && s.pixelsPerDp == screen_.pixelsPerDp) return;
    screen_ = s;
    screenChanged_ = true;
    redraw_ = true;
}

void Engine::announceScreen() {
    if (!screenChanged_) return;
    screenChanged_ = false;
    // Hidden objects too: an overlay shown later must stand where the new screen wants it.
    for (ObjectHandle h : std::vector<ObjectHandle>(order_)) sendMessage(h, "screenChanged");
}

void Engine::frame(double realSeconds) {
    Pass pass(*this);
    clock_.advance(realSeconds);
    announceScreen();                                     // 0
    pointers_.process(*this);                             // 1
    runUpdates();                                         // 2
    runTimers();                                          // 3
    tweens_.update(*this, clock_.deltaTime);              // 4
    runRoutines();
    checkVisibility();                                    // 5
    processRemovals();                                    // 6
    orphans_.clear();
    flushStarts();  // copies made by removal steps
    scenes_.loadRequested(*this);
    if (settings_) settings_->retry();  // a save that met another program's lock lands as soon as it can
    if (quitRequested_) applicationQuit();
    keys_.endFrame();
    adNetwork_->frame(*this);
    drewLastFrame_ = draw();                              // 7
}

void Engine::applicationQuit() {
    if (quitDone_) return;
    Pass pass(*this);
    quitDone_ = true;
    for (ObjectHandle h : std::vector<ObjectHandle>(order_)) dispatch(h, kQuit, [](Component& c) { c.onApplicationQuit(); });
    settings().save();
    analytics_->flush();
}

// ---- audio ------------------------------------------------------------------------------------

void Engine::setAudio(std::unique_ptr<Audio> audio) {
    audio_ = std::move(audio);
    for (size_t i = 0; i < clips_.size(); ++i) audio_->load(AudioClip{uint32_t(i + 1)}, clips_[i].second);
}

AudioClip Engine::addClip(const std::string& name, Audio::WavMaker makeWav) {
    if (AudioClip c = findClip(name)) return c;
    clips_.emplace_back(name, std::move(makeWav));
    AudioClip clip{uint32_t(clips_.size())};
    audio_->load(clip, clips_.back().second);
    return clip;
}

AudioClip Engine::findClip(const std::string& name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].first == name) return AudioClip{uint32_t(i + 1)};
    return {};
}

void Engine::playClipAtPoint(AudioClip clip, Vec3 where, float volume) {
    if (clip) audio_->playOneShot(clip, where, volume);
}

}  // namespace sky
