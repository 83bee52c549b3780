#include "src/script/wrap_profile.h"

#include <string_view>

#include "engine/core/profile/profile.h"
#include "engine/lua/bind.h"

namespace Ambrel {

// Scripts' zones: free while no trace or statistics listen (the name is not even copied).
class Profile {
  public:
    static void Begin(std::string_view name) {
        if (engine::profile::active()) engine::profile::beginZone(engine::profile::intern(name));
    }
    static void End() { engine::profile::endZone(); }
};

void bindProfile(lua_State* L) {
    using namespace engine::lua;
    Class<Profile>(L, "Ambrel.Profile")
        .staticMethod("Begin", &Profile::Begin,
                      help("Opens a zone of the frame trace on the running thread (free when no "
                           "trace or statistics listen).",
                           {"name"}))
        .staticMethod("End", &Profile::End, help("Closes the innermost zone opened by Begin."));
}

}  // namespace Ambrel
