#pragma once
// A walk over a scene object and everything below it, with a loop and a stack of its own in
// place of a recursion: scripts can nest objects deeper than a thread's stack reaches (10,000
// levels overflow the 1 MB main-thread stack of Windows and of many phones' threads), so no
// walk of the tree may take stack per level.
#include <cstddef>
#include <vector>

#include "engine/core/scene_object.h"

namespace engine {

// Parents before their children, children in their order. `enter(o)` runs for `root` and for
// every child reached and returns whether to go on below o; `leave(o)` runs when the objects
// below o are done, for each o that was gone into. A parent's count of children is read anew
// at each step, as a loop over them would, so a visit may add or take children.
template <class Enter, class Leave>
void walkTree(SceneObject& root, Enter&& enter, Leave&& leave) {
    struct Level {
        SceneObject* object;
        std::size_t next;
    };
    if (!enter(root)) return;
    std::vector<Level> stack{{&root, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next < top.object->childCount()) {
            SceneObject* child = top.object->child(top.next++);
            if (enter(*child)) stack.push_back({child, 0});
        } else {
            SceneObject* done = top.object;
            stack.pop_back();
            leave(*done);
        }
    }
}

template <class Enter>
void walkTree(SceneObject& root, Enter&& enter) {
    walkTree(root, enter, [](SceneObject&) {});
}

}  // namespace engine
