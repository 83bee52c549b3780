#pragma once
// Liveness shared by every scene object and component, and the weak handle built on it.
// A handle reads as absent from the moment its target is destroyed, even though the memory is
// only released at the end of the frame, so code holding a handle can never reach a dead object.
#include <memory>

namespace engine {

struct Liveness {
    bool alive = true;
};

class Object {
  public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    bool alive() const { return life_->alive; }
    const std::shared_ptr<Liveness>& liveness() const { return life_; }

  protected:
    void markDead() { life_->alive = false; }

  private:
    std::shared_ptr<Liveness> life_ = std::make_shared<Liveness>();
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = target->liveness();
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Two handles are equal when they reach the same live object, or both reach nothing.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  private:
    std::shared_ptr<const Liveness> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
