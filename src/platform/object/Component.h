#pragma once
// A component is one behaviour on one object. Its steps are virtual and empty by default;
// a class overrides only the steps it uses (publicly), and the engine visits a component in a
// pass only when its class overrides that pass's step: Engine::add<T> finds out at compile time.
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_map>

#include "platform/object/Handle.h"
#include "platform/object/Math.h"
#include "platform/object/Method.h"

namespace sky {

class Engine;
class GameObject;
class SpriteRenderer;
class Collider;
class UIText;

// The kinds of component the engine keeps at hand on every object for its passes (drawing,
// taps, visibility), known from the class at compile time, as its steps are.
enum class Role : uint8_t { Other, SpriteRenderer, Collider, Text };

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

// The steps a component class overrides, one bit each.
enum Step : uint8_t {
    kStart = 1 << 0,
    kUpdate = 1 << 1,
    kPress = 1 << 2,
    kRelease = 1 << 3,
    kInvisible = 1 << 4,
    kQuit = 1 << 5,
    kDestroy = 1 << 6,
    kAllSteps = 0x7f,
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

    // The steps this object's class overrides (every step when the class is not known).
    uint8_t steps() const { return steps_; }

    // Which steps T overrides: an inherited step has Component's own member type.
    template <class T> static constexpr uint8_t stepsOf() {
        using Plain = void (Component::*)();
        uint8_t s = 0;
        if constexpr (!std::is_same_v<decltype(&T::start), Plain>) s |= kStart;
        if constexpr (!std::is_same_v<decltype(&T::update), Plain>) s |= kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::onPress), Plain>) s |= kPress;
        if constexpr (!std::is_same_v<decltype(&T::onRelease), Plain>) s |= kRelease;
        if constexpr (!std::is_same_v<decltype(&T::onBecameInvisible), Plain>) s |= kInvisible;
        if constexpr (!std::is_same_v<decltype(&T::onApplicationQuit), Plain>) s |= kQuit;
        if constexpr (!std::is_same_v<decltype(&T::onDestroy), Plain>) s |= kDestroy;
        return s;
    }

    template <class T> static constexpr Role roleOf() {
        if constexpr (std::is_base_of_v<SpriteRenderer, T>) return Role::SpriteRenderer;
        else if constexpr (std::is_base_of_v<Collider, T>) return Role::Collider;
        else if constexpr (std::is_base_of_v<UIText, T>) return Role::Text;
        else return Role::Other;
    }

    // One address per component class, set when the engine adds it: comparing two is the cheap
    // test for "is this exactly a T" that the frame's look-ups need, where a dynamic_cast walks
    // the class tree (and, in the browser build, compares type names as text).
    template <class T> static const void* typeOf() { return &typeTag<T>; }
    const void* type() const { return type_; }

private:
    template <class T> static constexpr char typeTag = 0;
    friend class Engine;
    Engine* engine_ = nullptr;
    ComponentHandle handle_;
    bool started_ = false;
    // All copied with the component, so a copy keeps its class's steps, role and type.
    uint8_t steps_ = kAllSteps;
    Role role_ = Role::Other;
    const void* type_ = nullptr;  // not known for a component the engine did not add by class
};

// CRTP base that gives a component its copy operation.
template <class Derived, class Base = Component> class ComponentOf : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace sky
