/*
 * Holds the scene tree together: an object owns its children and components, and caches whether it
 * and all its ancestors are active. Changes to the active flag or the parent go through
 * refreshActive(), which updates that cache and enables or disables the components affected.
 * Destruction has two stages: destroy() marks the whole subtree dead at once and hands the object
 * to the engine's sweep, and the destructor frees the memory. Component steps may add components,
 * so loops that run them go by index.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/steps.h"
#include "engine/core/tree_walk.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    markDead();
    // The objects below go in the order a recursion through the destructors would take (an
    // object's subtree, then its components, then the next sibling), but each is a leaf when
    // it is freed, so a tree of any depth takes no stack per level.
    struct Level {
        SceneObject* object;
        std::size_t next;
    };
    // For A over B over C: B is pushed, C is freed, B is popped and freed as a leaf, and then A's
    // own components go.
    std::vector<Level> stack{{this, 0}};
    while (!stack.empty()) {
        const Level top = stack.back();
        if (top.next < top.object->children_.size()) {
            SceneObject* child = top.object->children_[top.next].get();
            // The parent's index stays put while the child is on the stack; the pop below frees
            // that child and moves the index on.
            if (child && !child->children_.empty()) {
                child->markDead();
                stack.push_back({child, 0});
            } else {
                top.object->children_[stack.back().next++].reset();
            }
            continue;
        }
        // The slots are all null by now; emptying the list makes this object a leaf for its own
        // destructor.
        top.object->children_.clear();
        stack.pop_back();
        if (!stack.empty()) stack.back().object->children_[stack.back().next++].reset();
    }
    components_.clear();
}

std::string SceneObject::path() const {
    // Built once at its full length: joining level by level would copy the path at every level.
    std::size_t length = 0;
    for (const SceneObject* o = this; o; o = o->parent_) length += o->name_.size() + 1;
    // Names are filled in from the back, over a string of slashes. For "A/BB" the length is 2 + 3
    // - 1 = 4: "BB" lands at 2, the slash at 1 is stepped over, and "A" lands at 0.
    std::string out(length - 1, '/');
    std::size_t end = out.size();
    for (const SceneObject* o = this; o; o = o->parent_) {
        end -= o->name_.size();
        out.replace(end, o->name_.size(), o->name_);
        if (end > 0) --end;
    }
    return out;
}

void SceneObject::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    // A root has no parent to hold it back, so it counts as having an active one.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActive(bool parentActive) {
    walkTree(*this, [&](SceneObject& o) {
        // Objects below the start read their parent's cached flag, so a parent must be updated
        // before its children.
        const bool now = (&o == this ? parentActive : o.parent_->activeInHierarchy_) && o.active_;
        // Nothing below can change through an object whose own effective state stays the same.
        if (now == o.activeInHierarchy_) return false;
        o.activeInHierarchy_ = now;
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            // Components not yet awoken are left out; attach() and instantiate() enable them after
            // their awake step.
            if (!c.alive() || !c.awoken_ || !c.enabled_) continue;
            if (now)
                Steps::enable(c);
            else
                Steps::disable(c);
        }
        return true;
    });
}

// Hands ownership to the caller, or returns null when the object is not a child here.
std::unique_ptr<SceneObject> SceneObject::detachChild(SceneObject* c) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [c](auto& p) { return p.get() == c; });
    if (it == children_.end()) return nullptr;
    auto owned = std::move(*it);
    children_.erase(it);
    return owned;
}

void SceneObject::setParent(SceneObject* parent) {
    if (parent == parent_) return;
    // Checked before anything is changed, so a refused move leaves the tree as it was. Starting at
    // the new parent also catches an object made its own parent.
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) throw std::invalid_argument("an object cannot become its own descendant");
    ++parentChanges_;
    if (!children_.empty()) ++hierarchyGeneration_;
    // Holds the object alive between leaving the old owner's list and joining the new one.
    std::unique_ptr<SceneObject> self =
        parent_ ? parent_->detachChild(this) : engine_.detachRoot(this);
    parent_ = parent;
    if (parent) {
        // Only roots are persistent; setPersistent() keeps the same rule by detaching the object
        // first.
        persistent_ = false;
        parent->children_.push_back(std::move(self));
    } else {
        engine_.roots_.push_back(std::move(self));
    }
    refreshActive(parent ? parent->activeInHierarchy_ : true);
}

// The first live match wins among equal names; destroyed children still waiting for the sweep are
// passed over.
SceneObject* SceneObject::childNamed(std::string_view name) const {
    for (auto& c : children_)
        if (c->alive() && c->name_ == name) return c.get();
    return nullptr;
}

SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* at = this;
    while (at && !path.empty()) {
        auto slash = path.find('/');
        at = at->childNamed(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // Only an empty path leaves the walk where it started, and that counts as not found.
    return const_cast<SceneObject*>(at == this ? nullptr : at);
}

void SceneObject::setPersistent() {
    if (parent_) setParent(nullptr);
    persistent_ = true;
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    attach(std::move(c), true);
    return ref;
}

// Without runAwake the component is owned and registered, but the awake and enable steps are left
// to the caller.
void SceneObject::attach(std::unique_ptr<Component> c, bool runAwake) {
    if (!alive()) throw std::logic_error("cannot attach a component to destroyed '" + name_ + "'");
    Component& ref = *c;
    ref.owner_ = this;
    components_.push_back(std::move(c));
    engine_.registerComponent(&ref);
    if (!runAwake) return;
    Steps::awake(ref);
    // Asked after the awake step, which may itself have switched the component or its object off.
    if (ref.isActiveAndEnabled()) Steps::enable(ref);
}

// An exact type match wins over a derived one, even if the derived component was attached earlier.
Component* SceneObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->alive() && c->typeName() == typeName) return c.get();
    // A script written for a base class ("UIImage" for a button) finds the derived one.
    const std::string name(typeName);
    const auto& types = engine_.registry();
    for (auto& c : components_)
        if (c->alive() && types.isKind(*c, name)) return c.get();
    return nullptr;
}

// Frees nothing here, so callers may destroy objects while looping over the list that owns them. A
// second call does nothing.
void SceneObject::destroy() {
    if (!alive()) return;
    ++hierarchyGeneration_;
    markDying();
    engine_.markForSweep(this);
}

void SceneObject::markDying() {
    walkTree(*this, [](SceneObject& o) {
        if (!o.alive()) return false;
        o.markDead();
        for (auto& c : o.components_) c->markDying();
        return true;
    });
}

void SceneObject::setVisible(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    // Tells this object's own components only; children are not visited.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i]->alive() && components_[i]->awoken_) Steps::visible(*components_[i], on);
}

bool SceneObject::sendMessage(std::string_view method, std::string_view text) {
    bool handled = false;
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i]->isActiveAndEnabled())
            handled = Steps::message(*components_[i], method, text) || handled;
    return handled;
}

}  // namespace engine
