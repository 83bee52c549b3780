/*
 * Fetches and decodes pictures for scripts in a coroutine and reports through a script callback.
 * loadTexture finds or creates a persistent object whose component runs one task per request, so
 * requests share an owner but no other state.
 */
#include "engine/gfx/bind/texture_loader.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/gfx/device.h"
#include "engine/io/fetch.h"
#include "engine/lua/bind.h"
#include "engine/lua/value.h"

namespace engine::lua {
namespace {

class TextureLoader : public Component {
  public:
    static TextureLoader& get(Engine& e) {
        // Inactive objects are included, so a deactivated loader is found again instead of a
        // second one being made.
        if (auto* o = e.find(kName, true))
            if (auto* l = o->getComponent<TextureLoader>()) return *l;
        auto& o = e.createObject(kName);
        o.setPersistent();
        return o.addComponent<TextureLoader>();
    }
    // Both parameters are taken by value because the coroutine outlives the caller's arguments
    // across the co_await.
    Task load(std::string url, ScriptFunction done) {
        FetchResult r = co_await fetch(url);
        std::string error = r.error;
        std::shared_ptr<Texture> tex;
        if (error.empty()) {
            std::string why;
            Image img = decodeImage(r.bytes, &why);
            if (img.empty())
                error = "'" + url + "' is no picture: " + why;  // or one over the pixel budget
            else
                tex = device().createTexture(img);
        }
        // Without a callback there is nobody to tell, so an error is dropped silently.
        if (!done) co_return;
        if (tex)
            done.call({Value::object(tex)});
        else
            done.call({Value(nullptr), Value(error)});
    }
    std::string typeName() const override { return "TextureLoader"; }

  private:
    static constexpr const char* kName = "__TextureLoader";
};

}  // namespace

void loadTexture(const std::string& url, ScriptFunction done) {
    auto* e = Engine::current();
    if (!e) throw std::logic_error("no engine runs to load the picture");
    auto& loader = TextureLoader::get(*e);
    loader.startTask(loader.load(url, std::move(done)));
}

}  // namespace engine::lua
