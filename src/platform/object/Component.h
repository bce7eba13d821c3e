#pragma once
// A component is one behaviour on one object. Its steps are virtual and empty by default;
// a class overrides only the steps it uses.
#include <memory>
#include <span>
#include <unordered_map>

#include "platform/object/Handle.h"
#include "platform/object/Math.h"
#include "platform/object/Method.h"

namespace sky {

class Engine;
class GameObject;

// Maps handles that point inside a template to the matching objects of its copy.
class RefRemap {
public:
    static uint64_t key(ObjectHandle h) { return (uint64_t(h.index) << 32) | h.generation; }
    explicit RefRemap(const std::unordered_map<uint64_t, ObjectHandle>& map) : map_(map) {}
    void operator()(ObjectHandle& h) const {
        auto it = map_.find(key(h));
        if (it != map_.end()) h = it->second;
    }

private:
    const std::unordered_map<uint64_t, ObjectHandle>& map_;
};

class Component {
public:
    virtual ~Component() = default;

    // Steps, in the order the engine may call them.
    virtual void start() {}              // creation, once, before the first frame of the object
    virtual void update() {}             // once per frame while the object is active
    virtual void onPress() {}            // a pointer went down on this object's collider
    virtual void onRelease() {}          // the pointer that went down here went up, wherever it is
    virtual void onBecameInvisible() {}  // no camera sees the object any more, after one did
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}          // the object is being removed

    virtual std::span<const Method> methods() const { return {}; }
    virtual std::unique_ptr<Component> clone() const = 0;
    // Called on a fresh copy: every ObjectHandle field that may point into the template goes through remap.
    virtual void remapRefs(const RefRemap&) {}

    Engine& engine() const { return *engine_; }
    ObjectHandle object() const { return handle_.object; }
    ComponentHandle handle() const { return handle_; }
    GameObject& gameObject() const;
    template <class T> T* getComponent() const;

    // Transform of the own object, in world space.
    Vec3 position() const;
    void setPosition(Vec3 p) const;
    Quat rotation() const;
    void setRotation(Quat q) const;
    Vec3 lossyScale() const;

private:
    friend class Engine;
    Engine* engine_ = nullptr;
    ComponentHandle handle_;
    bool started_ = false;
};

// CRTP base that gives a component its copy operation.
template <class Derived, class Base = Component> class ComponentOf : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace sky
