#include "platform/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/adnet/AdNetwork.h"
#include "platform/input/Collider.h"
#include "platform/object/TransformMath.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/Settings.h"
#include "platform/storage/SqliteSettingsFile.h"
#include "platform/ui/UIText.h"

namespace sky {

Engine::Engine(EngineOptions options, EngineServices services)
    : options_(std::move(options)), random_(options_.seed), fileStore_(std::move(services.fileStore)),
      urlOpener_(std::move(services.urlOpener)), sharing_(std::move(services.sharing)),
      adNetwork_(std::move(services.adNetwork)), screen_(options_.screen) {
    if (services.pictureLoader) pictureLoader_ = std::move(services.pictureLoader);
    if (!adNetwork_ || !urlOpener_ || !sharing_)
        throw std::invalid_argument("The engine needs an ad network, a URL opener and a sharing service");
}

Engine::~Engine() {
    // Scene objects go first, while every system they may touch still exists.
    routines_.clear();
    for (auto& slot : slots_) slot.object.reset();
}

Settings& Engine::settings() {
    if (!settings_)
        settings_ = std::make_unique<Settings>(
            std::make_unique<SqliteSettingsFile>(options_.dataDir / dataFiles::kSettings, fileStore_), log_);
    return *settings_;
}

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
    GameObject* o = object(h);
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
    if (c->role_ == Role::SpriteRenderer && !o->renderer_) o->renderer_ = static_cast<SpriteRenderer*>(c.get());
    if (c->role_ == Role::Collider && !o->collider_) o->collider_ = static_cast<Collider*>(c.get());
    if (c->role_ == Role::Text && !o->text_) o->text_ = static_cast<UIText*>(c.get());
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

Component* Engine::component(ComponentHandle h) const {
    GameObject* o = object(h.object);
    if (!o || h.slot >= o->components_.size()) return nullptr;
    return o->components_[h.slot].get();
}

ObjectHandle Engine::copyTree(ObjectHandle original, ObjectHandle parent, std::unordered_map<uint64_t, ObjectHandle>& map) {
    const GameObject& src = *object(original);
    ObjectHandle h = allocate(src.name, {}, false);
    GameObject& dst = *object(h);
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
        if (object(child)) copyTree(child, h, map);
    return h;
}

ObjectHandle Engine::instantiate(ObjectHandle original, Vec3 position, Quat rotation) {
    if (!object(original)) return {};
    // Copies go to the active scene, never to one still being built elsewhere.
    SceneId saved = scenes_.useActive();
    std::unordered_map<uint64_t, ObjectHandle> map;
    ObjectHandle root = copyTree(original, {}, map);
    scenes_.restore(saved);
    RefRemap remap(map);
    for (auto& [key, copy] : map)
        for (auto& c : object(copy)->components_) c->remapRefs(remap);
    GameObject& r = *object(root);
    r.transform.localPosition = position;
    r.transform.localRotation = rotation;
    return root;
}

void Engine::markForRemoval(GameObject& o) {
    if (o.removing_) return;
    o.removing_ = true;
    removals_.push_back(o.handle_);
    for (ObjectHandle child : o.transform.children)
        if (GameObject* c = object(child)) markForRemoval(*c);
}

void Engine::destroy(ObjectHandle h) {
    if (GameObject* o = object(h)) markForRemoval(*o);
}

void Engine::freeObject(ObjectHandle h) {
    GameObject* o = object(h);
    if (!o) return;
    // A removal step may add components (never started): only the ones there now are told.
    dispatch(h, kDestroy, [](Component& c) { c.onDestroy(); });
    if (GameObject* p = object(o->transform.parent)) {
        auto& siblings = p->transform.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
    }
    Slot& slot = slots_[h.index];
    slot.object.reset();
    if (++slot.generation == 0) slot.generation = 1;
    free_.push_back(h.index);
}

ObjectHandle Engine::find(std::string_view name) const {
    return firstActive([name](const GameObject& o) { return o.name == name; });
}

ObjectHandle Engine::findWithTag(std::string_view tag) const {
    return firstActive([tag](const GameObject& o) { return o.tag == tag; });
}

std::vector<ObjectHandle> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<ObjectHandle> out;
    for (ObjectHandle h : order_)
        if (const GameObject* o = object(h); o && o->tag == tag && activeInHierarchy(h)) out.push_back(h);
    return out;
}

void Engine::setActive(ObjectHandle h, bool active) {
    if (GameObject* o = object(h)) o->activeSelf = active;
}

bool Engine::activeInHierarchy(ObjectHandle h) const {
    for (const GameObject* o = object(h); o; o = object(o->transform.parent))
        if (!o->activeSelf) return false;
    return object(h) != nullptr;
}

void Engine::setParent(ObjectHandle child, ObjectHandle parent) {
    GameObject* c = object(child);
    if (!c) return;
    for (const GameObject* p = object(parent); p; p = object(p->transform.parent))
        if (p == c) {
            log_.write("Can't make " + c->name + " a child of itself or of its own child " + object(parent)->name + ".");
            return;
        }
    if (GameObject* old = object(c->transform.parent)) {
        auto& siblings = old->transform.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    c->transform.parent = {};
    if (GameObject* p = object(parent)) {
        c->transform.parent = parent;
        p->transform.children.push_back(child);
    }
}

WorldTransform Engine::worldTransform(ObjectHandle h) const {
    const GameObject* o = object(h);
    if (!o) return {};
    const Transform& t = o->transform;
    if (!object(t.parent)) return {t.localPosition, t.localRotation, t.localScale};
    return inParent(worldTransform(t.parent), t);
}

Vec3 Engine::worldPosition(ObjectHandle h) const { return worldTransform(h).position; }

void Engine::setWorldPosition(ObjectHandle h, Vec3 p) {
    if (GameObject* o = object(h))
        o->transform.localPosition = object(o->transform.parent) ? localPositionIn(worldTransform(o->transform.parent), p) : p;
}

void Engine::setWorldRotation(ObjectHandle h, Quat q) {
    if (GameObject* o = object(h))
        o->transform.localRotation = object(o->transform.parent) ? localRotationIn(worldTransform(o->transform.parent), q) : q;
}

ObjectHandle Engine::mainCameraObject() const {
    return firstActive([](const GameObject& o) { return o.tag == "MainCamera" && o.get<Camera>(); });
}

Camera* Engine::mainCamera() const { return component<Camera>(mainCameraObject()); }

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

void Engine::flushStarts() {
    // A creation step may create more objects (their steps run in this same pass) or send a
    // message that flushes again: the outer pass picks those up, so a nested call does nothing.
    if (flushing_) return;
    Pass pass(*this);
    flushing_ = true;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        ComponentHandle h = pendingStart_[i];
        Component* c = component(h);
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
        if (!component(h)) continue;
        if (activeInHierarchy(h.object)) pendingStart_.push_back(h);
        else deferredStart_[waiting++] = h;
    }
    deferredStart_.resize(waiting);
    flushStarts();
    // Objects created during the pass get their first update next frame.
    const size_t n = updating_.size();
    for (size_t i = 0; i < n; ++i) {
        ObjectHandle h = updating_[i].object;
        GameObject* o = object(h);
        if (!o || !o->activeSelf || !activeInHierarchy(h)) continue;
        dispatch(h, kUpdate, [](Component& c) {
            if (c.started_) c.update();
        });
    }
    flushStarts();
}

void Engine::runTimers() {
    timers_.runDue(clock_.time, [&](ComponentHandle target, const Method& m) {
        Component* c = component(target);
        if (!c) return false;
        m.call(*c, kNoArg);
        flushStarts();
        return component(target) != nullptr;
    });
}

void Engine::runRoutines() {
    routines_.run(
        clock_.time,
        [this](ObjectHandle owner) {
            if (!object(owner)) return Routines::Owner::Gone;
            return activeInHierarchy(owner) ? Routines::Owner::Active : Routines::Owner::Inactive;
        },
        [this] { flushStarts(); });
}

void Engine::processRemovals() {
    // Removal steps may remove more objects; those go in the same pass.
    for (size_t i = 0; i < removals_.size(); ++i) freeObject(removals_[i]);
    if (removals_.empty()) return;
    removals_.clear();
    std::erase_if(order_, [&](ObjectHandle h) { return object(h) == nullptr; });
    std::erase_if(updating_, [&](const Updating& u) { return object(u.object) == nullptr; });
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

// One frame. This is the one place its order is written; the world lock in Engine.h names
// these points.
//   1. a changed screen   "screenChanged" to every scene object, so layouts re-anchor before
//                         anything is pressed or drawn
//   2. pointer events     press, release
//   3. per-frame steps    after the creation steps of objects that became active
//   4. due timers         on game time
//   5. tweens, then routines
//   6. visibility         onBecameInvisible
//   7. end of frame       removals, the creation steps of copies made by removal steps, scene
//                         loads, a save that met another program's lock tried again, the quit
//                         steps when asked, then key presses nobody took are dropped
//   8. the ad network     its ads put on screen for the scenes now loaded
//   9. drawing
void Engine::frame(double realSeconds) {
    Pass pass(*this);
    clock_.advance(realSeconds);
    announceScreen();                         // 1
    pointers_.process(*this);                 // 2
    runUpdates();                             // 3
    runTimers();                              // 4
    tweens_.update(*this, clock_.deltaTime);  // 5
    runRoutines();
    checkVisibility();                        // 6
    processRemovals();                        // 7
    orphans_.clear();
    flushStarts();
    scenes_.loadRequested(*this);
    if (settings_) settings_->retry();
    if (quitRequested_) applicationQuit();
    keys_.endFrame();
    adNetwork_->frame(*this);                 // 8
    drewLastFrame_ = draw();                  // 9
}

void Engine::applicationQuit() {
    if (quitDone_) return;
    Pass pass(*this);
    quitDone_ = true;
    for (ObjectHandle h : std::vector<ObjectHandle>(order_)) dispatch(h, kQuit, [](Component& c) { c.onApplicationQuit(); });
    settings().save();
    analytics_->flush();
}

}  // namespace sky
