/*
 * Implements the backend-independent half of the graphics device: argument checks, the shader
 * table, target tracking, frame statistics and the optional event log. Public calls validate and
 * count, then hand the real work to backend hooks such as makeTexture, drawNow and bindTarget. The
 * current target lives in a state block shared with the resources, which also identifies the
 * device they belong to. Built-in shaders must be registered before a pass without a material, and
 * beginFrame and endFrame bracket the counting and the ageing of pooled targets.
 */
#include "engine/gfx/device.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/profile/profile.h"
#include "engine/gfx/null/null_device.h"
#include "engine/gfx/png.h"
#include "engine/io/file.h"
#include "engine/lua/native_pressure.h"
#include "engine/platform/utf8_path.h"

namespace engine {
namespace {

// The installed device, not owned. An installing constructor sets it and that device's destructor
// clears it.
Device* gCurrent = nullptr;

const char* const kCopyFragment = R"(
uniform sampler2D _Texture;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_Texture, v_uv); }
)";

const char* const kSpriteFragment = R"(
uniform sampler2D _Texture;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(_Texture, v_uv) * v_color; }
)";

const char* const kColorFragment = R"(
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
)";

void checkSize(int w, int h, int limit, const char* what) {
    // Both ends are allowed: with a limit of 4096, sides of 1 and 4096 pass while 0 and 4097
    // throw.
    if (w < 1 || h < 1 || w > limit || h > limit)
        throw std::invalid_argument(std::string(what) + " of " + std::to_string(w) + "x" +
                                    std::to_string(h) + " (sizes are 1 to " +
                                    std::to_string(limit) + ")");
}

}  // namespace

// Copies a texture's description by value, so a logged event keeps what was true at that moment
// even if the texture later changes or goes away. Null gives a default state.
TextureState stateOf(const Texture* t) {
    TextureState s;
    if (!t) return s;
    s.id = t->id();
    s.width = t->width();
    s.height = t->height();
    s.filter = t->filter();
    s.wrap = t->wrap();
    if (t->isRenderTarget()) s.depthBits = static_cast<const RenderTarget*>(t)->depthBits();
    return s;
}

Device::Device(int screenWidth, int screenHeight, bool install)
    : shared_(std::make_shared<DeviceShared>()),
      pool_(*this),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
    if (!install) return;
    // Throwing from the constructor means this device's destructor never runs, so the one already
    // installed stays current.
    if (gCurrent) throw std::logic_error("only one graphics device may be installed at a time");
    gCurrent = this;
}

Device::~Device() {
    // Pooled targets, built-in materials and the shader table are let go while the shared block
    // still says alive. The flag is cleared after them, and the block itself can outlast the
    // device for resources still held elsewhere.
    pool_.clear();
    copyMaterial_.reset();
    spriteMaterial_.reset();
    shaders_.clear();
    shared_->alive = false;
    if (gCurrent == this) gCurrent = nullptr;
}

Device* Device::current() {
    return gCurrent;
}

Device& device() {
    if (gCurrent) return *gCurrent;
    // It lives as long as the process: textures made on it may outlive any scope.
    static NullDevice* fallback = new NullDevice(1280, 720, false);
    // The fallback is built with install set to false, so gCurrent stays null and a real device
    // can still be installed later.
    return *fallback;
}

void Device::registerBuiltinShaders() {
    registerShader(kCopyShader, {kStandardVertexStage, kCopyFragment});
    registerShader(kSpriteShader, {kStandardVertexStage, kSpriteFragment});
    registerShader(kColorShader, {kStandardVertexStage, kColorFragment});
    // The materials take the result of findShader, so the registrations above have to come first.
    copyMaterial_ = std::make_shared<Material>(findShader(kCopyShader));
    spriteMaterial_ = std::make_shared<Material>(findShader(kSpriteShader));
}

// --- resources ----------------------------------------------------------------------------

std::shared_ptr<Texture> Device::createTexture(const Image& image, TextureFilter filter,
                                               TextureWrap wrap) {
    if (image.empty()) throw std::invalid_argument("a texture from an empty image");
    checkSize(image.width, image.height, maxTextureSize(), "a texture");
    // makeTexture receives a bare pointer and cannot know the buffer's length, so a mismatch must
    // be caught here. A 2x2 image needs exactly 16 bytes. The sides are widened before multiplying
    // to keep the product out of int range trouble.
    if (image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        throw std::invalid_argument("the image's pixels are not width x height x 4 bytes");
    auto t = makeTexture(image.width, image.height, image.rgba.data(), filter, wrap);
    t->opaque_ = opaquePixels(image);
    reportHeld(*t);
    return t;
}

std::shared_ptr<Texture> Device::createTexture(int width, int height, TextureFilter filter,
                                               TextureWrap wrap) {
    checkSize(width, height, maxTextureSize(), "a texture");
    auto t = makeTexture(width, height, nullptr, filter, wrap);
    reportHeld(*t);
    return t;
}

std::shared_ptr<RenderTarget> Device::createRenderTarget(const RenderTargetDesc& desc) {
    // Missing support is reported by null, not by an exception, unlike a bad size or depth below.
    if (!supportsRenderTargets()) return nullptr;
    checkSize(desc.width, desc.height, maxTextureSize(), "a render target");
    if (desc.depthBits < 0 || desc.depthBits > 32)
        throw std::invalid_argument("a render target's depth is 0 to 32 bits");
    auto t = makeRenderTarget(desc);
    reportHeld(*t);
    record(DeviceEvent::Kind::TargetCreate, t.get());
    return t;
}

// An estimate: 4 bytes of colour per pixel, and 4 more for a depth buffer of whatever bit count.
// 1920x1080 gives 8,294,400 bytes, or 16,588,800 with depth.
std::uint64_t Device::heldBytes(const Texture& t) {
    const std::uint64_t pixels = std::uint64_t(t.width()) * std::uint64_t(t.height());
    const bool depth = t.isRenderTarget() && static_cast<const RenderTarget&>(t).depthBits() > 0;
    return pixels * (depth ? 8 : 4);
}

void Device::reportHeld(const Texture& t) {
    // A texture a script drops is freed when the collector finalizes its box, which it would
    // otherwise do by the Lua heap's growth alone: a few bytes a frame against megabytes.
    lua::addNativePressure(std::size_t(heldBytes(t)));
}

// --- shaders ------------------------------------------------------------------------------

std::shared_ptr<Shader> Device::registerShader(const std::string& name,
                                               const ShaderSource& source) {
    auto s = makeShader(name, source);
    if (!s->compiled())
        messageLog::warning("shader '" + name + "' is unsupported here: " + s->infoLog());
    // A shader that failed to compile is still stored, so lookups find it and scripts can ask
    // isSupported; draw and pass skip unsupported ones. Registering a name again replaces the
    // entry.
    shaders_[name] = s;
    return s;
}

std::shared_ptr<Shader> Device::findShader(std::string_view name) const {
    auto it = shaders_.find(name);
    return it == shaders_.end() ? nullptr : it->second;
}

// Returns how many files were registered, 0 when the folder does not exist. A shader that merely
// fails to compile still counts, since registerShader only warns about it.
int Device::loadShaderFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    int n = 0;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".glsl") continue;
        auto rel = it->path().lexically_relative(folder);
        // The name is the path below the folder without its extension: "fx/glow.glsl" becomes
        // "fx/glow".
        std::string name = genericUtf8FromPath(rel.parent_path() / rel.stem());
        // The try block sits inside the loop so that one unreadable or malformed file costs a
        // warning and the rest still load.
        try {
            const auto bytes = readFile(it->path(), kMaxShaderFileBytes);
            registerShader(name, parseShaderFile(std::string_view(
                                     reinterpret_cast<const char*>(bytes.data()), bytes.size())));
            ++n;
        } catch (const std::exception& e) {
            messageLog::warning("shader file '" + utf8FromPath(it->path()) + "': " + e.what());
        }
    }
    return n;
}

// --- frames -------------------------------------------------------------------------------

void Device::beginFrame() {
    limitFramesInFlight();
    // Counters restart here and not in endFrame, so a finished frame's numbers stay readable until
    // the next one begins.
    stats_ = {};
}

void Device::endFrame() {
    // Incremented first, so the pool is given the number of the frame about to start.
    ++frame_;
    pool_.endFrame(frame_);
    frameEnded();
}

void Device::setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
    // A bound render target keeps its viewport; the new screen size takes effect when
    // setTarget(nullptr) runs.
    if (!target()) applyViewport(0, 0, width, height);
}

// --- drawing ------------------------------------------------------------------------------

void Device::checkOwn(const RenderTarget* t) const {
    if (!t) return;
    if (t->released()) throw std::logic_error("the render target was released");
    // Resources carry their device's shared block, so comparing it tells whose they are without
    // touching the other device, which may be gone.
    if (t->device_ != shared_)
        throw std::logic_error("the render target belongs to another device");
}

// Rebinding the current target is not counted as a switch, but it still binds and resets the
// viewport to the whole target. A custom viewport must therefore be set after this call.
void Device::setTarget(RenderTarget* target) {
    checkOwn(target);
    if (target != shared_->currentTarget) ++stats_.targetSwitches;
    shared_->currentTarget = target;
    bindTarget(target);
    applyViewport(0, 0, targetWidth(), targetHeight());
}

void Device::setViewport(int x, int y, int width, int height) {
    applyViewport(x, y, width, height);
}

void Device::prepareTarget() {
    // A discard is only marked on the target and carried out here, just before the next clear,
    // draw or pass. Clearing the flag first makes one request cause one invalidation.
    RenderTarget* t = target();
    if (t && t->discardPending_) {
        t->discardPending_ = false;
        invalidate(t);
        record(DeviceEvent::Kind::Discard, t);
    }
}

void Device::clear(bool color, bool depth, const Color& rgba) {
    prepareTarget();
    clearNow(color, depth, rgba);
    record(DeviceEvent::Kind::Clear, target());
}

void Device::draw(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                  const Material& material, const DrawState& state) {
    // Leaves before prepareTarget, so a call that draws nothing does not use up a pending discard.
    if (indices.empty() || !material.shader()->supported()) return;
    prepareTarget();
    drawNow(vertices, indices, material, state);
    ++stats_.drawCalls;
    stats_.vertices += int(vertices.size());
    stats_.triangles += int(indices.size() / 3);
    if (log_) record(DeviceEvent::Kind::Draw, target(), state.texture, &material);
}

void Device::pass(const Texture& source, RenderTarget* dest, const Material* material) {
    int w = dest ? dest->width() : screenWidth_, h = dest ? dest->height() : screenHeight_;
    pass(source, dest, material, 0, 0, w, h);
}

void Device::pass(const Texture& source, RenderTarget* dest, const Material* material, int x, int y,
                  int width, int height) {
    if (&source == dest) throw std::invalid_argument("a pass cannot read the target it draws into");
    if (!material) material = copyMaterial_.get();
    profile::Zone zone("pass");
    // The name is built and interned only while a profile is being recorded, sparing ordinary
    // frames the string work.
    if (zone.recording()) zone.rename(profile::intern("pass " + material->shader()->name()));
    RenderTarget* before = target();
    setTarget(dest);
    applyViewport(x, y, width, height);
    // Two triangles over the whole target; v = 0 at the bottom, as every texture is stored.
    static constexpr Vertex quad[4] = {
        {-1, -1, 0, 255, 255, 255, 255, 0, 0},
        {1, -1, 0, 255, 255, 255, 255, 1, 0},
        {1, 1, 0, 255, 255, 255, 255, 1, 1},
        {-1, 1, 0, 255, 255, 255, 255, 0, 1},
    };
    // Corners run counter-clockwise from the lower left, and both triangles share the diagonal
    // from corner 0 to corner 2.
    static constexpr std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    DrawState st;
    st.texture = &source;
    st.blend = BlendMode::Opaque;
    // With an unsupported shader nothing is drawn, yet the pass is still counted and logged.
    if (material->shader()->supported()) {
        prepareTarget();
        drawNow(quad, indices, *material, st);
        ++stats_.drawCalls;
    }
    ++stats_.passes;
    record(DeviceEvent::Kind::Pass, dest, &source, material);
    // Restores the caller's target through setTarget, so a pass into a different target counts as
    // two switches.
    if (before != dest) setTarget(before);
}

Image Device::readPixels(RenderTarget* target) {
    checkOwn(target);
    return readNow(target);
}

void Device::writePng(const std::filesystem::path& file, RenderTarget* target) {
    // The qualification is needed: inside the class, the plain name would find this member and not
    // the free function that writes the file.
    engine::writePng(file, readPixels(target));
}

void Device::record(DeviceEvent::Kind kind, const Texture* target, const Texture* source,
                    const Material* material) {
    if (!log_) return;
    DeviceEvent e{kind, stateOf(target), stateOf(source), {}, {}, {}, false};
    // For these kinds a null target means the screen, which has no texture to describe, so its
    // size is filled in by hand.
    if (!target && (kind == DeviceEvent::Kind::Pass || kind == DeviceEvent::Kind::Draw ||
                    kind == DeviceEvent::Kind::Clear)) {
        e.target.width = screenWidth_;
        e.target.height = screenHeight_;
    }
    if (material) {
        e.shader = material->shader()->name();
        for (auto& [id, v] : material->values()) {
            e.values.emplace_back(propertyName(id), v);
            if (v.kind == ShaderValueKind::Texture)
                e.textures.emplace_back(propertyName(id), stateOf(v.texture.get()));
        }
    }
    log_->push_back(std::move(e));
}

}  // namespace engine
