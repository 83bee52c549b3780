// The engine's scenes and templates: read, checked whole, then instantiated.
#include "engine/core/engine.h"

#include <fstream>
#include <stdexcept>

#include "engine/core/steps.h"
#include "engine/platform/contained_name.h"
#include "engine/platform/utf8_path.h"

namespace engine {

namespace {

// As much as any file read whole (the fetch facility's bound): scenes of a game are kilobytes.
constexpr std::uintmax_t kMaxSceneFileBytes = std::uintmax_t(64) << 20;

// Builds every component of a description once and throws away the result: a scene with an
// unknown type or a bad field must fail before it replaces anything.
void dryRun(const ComponentRegistry& reg, const ObjectDesc& desc, const std::string& where) {
    for (auto& c : desc.components) reg.create(c, where + ": " + desc.name);
    for (auto& child : desc.children) dryRun(reg, child, where);
}

nlohmann::json readJson(const std::filesystem::path& file) {
    // A FIFO in the package would hold the main thread until someone wrote to it, and a file
    // of gigabytes the memory of the parsed tree several times over.
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
        throw std::runtime_error(utf8FromPath(file) + " is not a regular file");
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxSceneFileBytes)
        throw std::runtime_error(utf8FromPath(file) + " is larger than the " +
                                 std::to_string(kMaxSceneFileBytes) +
                                 " bytes a scene or template may hold");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + utf8FromPath(file));
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(utf8FromPath(file) + ": " + e.what());
    }
}
}  // namespace

void Engine::loadScene(const std::string& name) {
    auto file = resourceRoot_ / "scenes" / pathFromUtf8(name + ".json");
    if (!std::filesystem::exists(file))
        throw std::runtime_error("scene '" + name + "' not found at " + utf8FromPath(file));
    if (inFrame_)
        pendingScene_ = name;
    else
        performSceneLoad(name);
}

void Engine::performSceneLoad(const std::string& name) {
    auto file = resourceRoot_ / "scenes" / pathFromUtf8(name + ".json");
    auto j = readJson(file);
    std::vector<ObjectDesc> descs;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw std::runtime_error(utf8FromPath(file) + ": expected {\"objects\": [...]}");
    for (auto& o : j["objects"]) {
        descs.push_back(ObjectDesc::parse(o, utf8FromPath(file)));
        dryRun(registry_, descs.back(), utf8FromPath(file));
    }
    for (auto& r : roots_)
        if (!r->persistent()) r->destroy();
    sweep();
    sceneName_ = name;
    for (auto& s : descs) instantiate(s);
}

std::optional<ObjectDesc> Engine::loadTemplate(const std::string& path) const {
    // Templates come from the package: a script's path must not reach the rest of the disk.
    if (!isContainedName(path))
        throw std::runtime_error("template '" + path +
                                 "' is not a path inside the package's templates");
    auto file = resourceRoot_ / "templates" / pathFromUtf8(path + ".json");
    if (!std::filesystem::exists(file)) return std::nullopt;
    return ObjectDesc::parse(readJson(file), utf8FromPath(file));
}

namespace {
// Builds the tree with every component constructed and configured, before any creation step.
SceneObject& build(Engine& e, const ObjectDesc& desc, SceneObject* parent,
                   std::vector<Component*>& created, const ComponentRegistry& reg) {
    SceneObject& o = e.createObject(desc.name, parent);
    o.setActive(desc.active);
    for (auto& c : desc.components) {
        auto comp = reg.create(c, desc.name);  // checked by the dry run of a scene
        created.push_back(comp.get());
        Steps::attachQuiet(o, std::move(comp));
    }
    for (auto& child : desc.children) build(e, child, &o, created, reg);
    return o;
}
}  // namespace

SceneObject& Engine::instantiate(const ObjectDesc& desc, SceneObject* parent) {
    std::vector<Component*> created;
    SceneObject& root = build(*this, desc, parent, created, registry_);
    for (auto* c : created) {
        if (!c->alive()) continue;
        Steps::awake(*c);
        if (c->isActiveAndEnabled()) Steps::enable(*c);
    }
    return root;
}

}  // namespace engine
