#pragma once
// GameObject: a name, a tag, an active flag, a transform and components. It lives in a
// scene, or is a template: outside every scene, never updated, only copied.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Component.h"

namespace sky {

using SceneId = uint32_t;
constexpr SceneId kNoScene = 0;

struct Transform {
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale{1, 1, 1};
    ObjectHandle parent;
    std::vector<ObjectHandle> children;
};

struct WorldTransform {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
};

class GameObject {
public:
    std::string name;
    std::string tag;
    bool activeSelf = true;
    Transform transform;

    ObjectHandle handle() const { return handle_; }
    SceneId scene() const { return scene_; }
    bool isTemplate() const { return template_; }
    bool pendingRemoval() const { return removing_; }
    uint64_t serial() const { return serial_; }  // creation order, for stable sorting

    // The first component that is a T. An exact match is found by type alone; for a class not
    // marked final, each other component is also asked with dynamic_cast, in case it derives
    // from T. So the classes the game looks up are final.
    template <class T> T* get() const {
        for (auto& c : components_) {
            if (c->type() == Component::typeOf<T>()) return static_cast<T*>(c.get());
            if constexpr (!std::is_final_v<T>)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The first of each kind the engine reads every frame (drawing, taps, visibility).
    SpriteRenderer* renderer() const { return renderer_; }
    Collider* collider() const { return collider_; }
    UIText* text() const { return text_; }
    // Every step some component of this object overrides.
    uint8_t steps() const { return steps_; }

private:
    friend class Engine;
    std::vector<std::unique_ptr<Component>> components_;
    ObjectHandle handle_;
    SceneId scene_ = kNoScene;
    bool template_ = false;
    bool removing_ = false;
    bool seen_ = false;  // a camera saw it in the last visibility pass
    bool updating_ = false;  // listed among the objects whose components update
    uint8_t steps_ = 0;
    uint64_t serial_ = 0;
    // Cached on attach: the engine reads these every frame for drawing, taps and visibility.
    SpriteRenderer* renderer_ = nullptr;
    Collider* collider_ = nullptr;
    UIText* text_ = nullptr;
};

template <class T> T* Component::getComponent() const { return gameObject().get<T>(); }

}  // namespace sky
