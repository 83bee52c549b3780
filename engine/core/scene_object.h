#pragma once
// A node of the scene: a name, an active flag, children and components. Objects and their
// components are owned by their parent (or by the engine for a root) and released in the
// destruction sweep at the end of the frame in which they were destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class Engine;

class SceneObject : public Object {
  public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // "parent/child/…", for messages.
    std::string path() const;

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    SceneObject* parent() const { return parent_; }
    // Moves this object under `parent` (nullptr makes it a root of the loaded scene).
    void setParent(SceneObject* parent);
    // What is derived from the chain of parents can be cached until one of these moves: the
    // first counts every move of an object with children and every destruction, the second
    // every move of this object (a leaf's move changes nothing below it).
    static std::uint64_t hierarchyGeneration() { return hierarchyGeneration_; }
    std::uint64_t parentChanges() const { return parentChanges_; }
    std::size_t childCount() const { return children_.size(); }
    SceneObject* child(std::size_t i) const { return children_.at(i).get(); }
    SceneObject* childNamed(std::string_view name) const;
    // A descendant by slash path ("a/b/c"); nullptr when any piece is missing.
    SceneObject* find(std::string_view path) const;

    // Kept when another scene is loaded. Only a root can persist, so this makes it one.
    void setPersistent();
    bool persistent() const { return persistent_; }

    // Attaching runs the component's creation step (and its enable step) before returning.
    Component& addComponent(std::unique_ptr<Component> c);
    template <class T, class... A>
    T& addComponent(A&&... args) {
        return static_cast<T&>(addComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // By type name: a component of exactly that type, else the first (in component order) of a
    // type the engine's registry knows to derive from the type registered under that name.
    Component* getComponent(std::string_view typeName) const;
    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t i) const { return components_.at(i).get(); }

    // Destroys this object, its children and their components at the end of the frame.
    // From now on it and they read as absent and get no further steps.
    void destroy();
    bool destroyed() const { return !alive(); }

    // Seen by a camera or not; components hear of changes even while disabled.
    bool visible() const { return visible_; }
    void setVisible(bool on);

    // Delivers a message by method name to every component that handles it.
    bool sendMessage(std::string_view method, std::string_view text);

  private:
    static inline std::uint64_t hierarchyGeneration_ = 1;
    std::uint64_t parentChanges_ = 0;
    friend class Engine;
    friend struct Steps;
    void attach(std::unique_ptr<Component> c, bool runAwake);
    void refreshActive(bool parentActive);
    void markDying();
    std::unique_ptr<SceneObject> detachChild(SceneObject* c);

    Engine& engine_;
    std::string name_;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool visible_ = false;
};

}  // namespace engine
