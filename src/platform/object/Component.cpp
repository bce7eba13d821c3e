/*
 * Forwards object and transform calls to the engine by handle, keeping no copy here. The engine
 * pointer starts null, so none of these may be called from a component's constructor.
 */
#include "platform/object/Component.h"

#include "platform/Engine.h"

namespace sky {

GameObject& Component::gameObject() const { return *engine_->object(handle_.object); }
Vec3 Component::position() const { return engine_->worldPosition(handle_.object); }
void Component::setPosition(Vec3 p) const { engine_->setWorldPosition(handle_.object, p); }
Quat Component::rotation() const { return engine_->worldRotation(handle_.object); }
void Component::setRotation(Quat q) const { engine_->setWorldRotation(handle_.object, q); }
Vec3 Component::lossyScale() const { return engine_->lossyScale(handle_.object); }

}  // namespace sky
