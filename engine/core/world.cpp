// The engine's object tree: roots, lookup by name or path, and the destruction sweep.
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/steps.h"
#include "engine/core/tree_walk.h"

namespace engine {

// --- world --------------------------------------------------------------------------------

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    // The reference stays valid after the move below: only the unique_ptr changes place, while the
    // object keeps its heap address.
    SceneObject& ref = *obj;
    roots_.push_back(std::move(obj));
    if (parent) ref.setParent(parent);
    return ref;
}

// Takes a root out of roots_ and hands its ownership to the caller, or returns null when `o` is
// not a root. Ignoring the result therefore frees the object, which is what freeObject relies on.
std::unique_ptr<SceneObject> Engine::detachRoot(SceneObject* o) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [o](auto& p) { return p.get() == o; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

namespace {
SceneObject* findByName(SceneObject& root, std::string_view name, bool inactive) {
    SceneObject* found = nullptr;
    walkTree(root, [&](SceneObject& o) {
        // The test of `found` comes first so that nodes visited after a match are turned away at
        // once. A dead object, or an inactive one unless asked for, never matches.
        if (found || !o.alive() || (!inactive && !o.activeInHierarchy())) return false;
        if (o.name() == name) found = &o;
        return !found;
    });
    return found;
}
}  // namespace

SceneObject* Engine::find(std::string_view nameOrPath, bool includeInactive) const {
    // A plain name is searched for through each root's tree. A path must start at a root: "a/b/c"
    // needs a root named "a", whose own find then gets "b/c". When that fails, later roots of the
    // same name still get a try.
    auto slash = nameOrPath.find('/');
    for (auto& r : roots_) {
        if (slash == std::string_view::npos) {
            if (auto* f = findByName(*r, nameOrPath, includeInactive)) return f;
        } else if (r->alive() && r->name() == nameOrPath.substr(0, slash)) {
            auto* f = r->find(nameOrPath.substr(slash + 1));
            if (f && (includeInactive || f->activeInHierarchy())) return f;
        }
    }
    return nullptr;
}

// --- destruction --------------------------------------------------------------------------

namespace {
bool ancestorDying(const SceneObject& o) {
    // Starts at the parent, so an object that is itself dying but has only living ancestors stays
    // in the sweep's list.
    for (auto* p = o.parent(); p; p = p->parent())
        if (!p->alive()) return true;
    return false;
}
void callDestroyed(SceneObject& root) {
    walkTree(root, [](SceneObject& o) {
        for (std::size_t i = 0; i < o.componentCount(); ++i) Steps::destroyed(*o.component(i));
        return true;
    });
}
}  // namespace

void Engine::freeObject(SceneObject* o) {
    if (o->parent_)
        o->parent_->detachChild(o);
    else
        detachRoot(o);
}

void Engine::sweep() {
    while (!dyingObjects_.empty() || !dyingComponents_.empty()) {
        // Exchange leaves the members empty, so anything queued while the hooks below run cannot
        // disturb the vectors being walked, and it makes the loop turn again.
        auto objects = std::exchange(dyingObjects_, {});
        auto comps = std::exchange(dyingComponents_, {});
        // Everything in the lists is still in memory here; drop the entries that go anyway
        // with a dying ancestor, so each thing is released exactly once.
        std::erase_if(objects, [](SceneObject* o) { return ancestorDying(*o); });
        std::erase_if(
            comps, [](Component* c) { return !c->owner_->alive() || ancestorDying(*c->owner_); });
        for (auto* c : comps) Steps::destroyed(*c);
        for (auto* o : objects) callDestroyed(*o);
        // Must come before any release: the predicate reads each component, so a pointer to a
        // freed one may not remain in the list.
        std::erase_if(components_, [](Component* c) { return !c->alive(); });
        for (auto* c : comps) {
            auto& list = c->owner_->components_;
            std::erase_if(list, [c](auto& p) { return p.get() == c; });
        }
        for (auto* o : objects) freeObject(o);
    }
}

void Engine::destroyAllNow() {
    for (auto& r : roots_) r->destroy();
    sweep();
}

}  // namespace engine
