/*
 * World advances a clock by hand and runs one engine frame, in which the render loop draws through
 * the device passed in. A test attaches a pass log to that device around a frame or a call, then
 * passes the log to a Transcript, which turns every event into one line. Names stick to target ids
 * inside one Transcript, so a target can be followed through the lines, while a new Transcript
 * starts lettering afresh. The device is only referred to and must outlive the World.
 */
#pragma once
// What the effects' tests share: the game's shaders loaded by name, a world with a camera and
// the render step, and the pass log written out as lines a person can read and a test can
// compare: targets are named by first appearance ("A", "B", ...), the screen is "screen", and
// a name given beforehand (the camera's image, "src") is kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/gfx/render_loop.h"

namespace fx_test {

// The build has to define this macro as a string with the folder of the shaders, otherwise no file
// that includes this header compiles.
inline const char* const kShaderFolder = AMBREL_GAME_SHADERS;

inline const char* const kDownsample = "Effects/BloomDownsample";
inline const char* const kBlur = "Effects/BloomBlur";
inline const char* const kBright = "Effects/BloomBright";
inline const char* const kCombine = "Effects/BloomCombine";
inline const char* const kShotBlend = "Effects/ShotBlend";
inline const char* const kShotBlur = "Effects/ShotBlur";
inline const char* const kShotEnlarge = "Effects/ShotEnlarge";
inline const char* const kSceneLit = "Game/SceneLit";

// Turns device events into text. It keeps names between calls, so two calls to lines on one object
// give the same target the same letter.
class Transcript {
  public:
    // Call it before lines: a target that has already been printed would change its name halfway.
    // Returning the object lets calls be chained.
    Transcript& name(std::uint64_t id, std::string n) {
        names_[id] = std::move(n);
        return *this;
    }
    // The events from `from` on.
    std::vector<std::string> lines(const engine::PassLog& log, std::size_t from = 0) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < log.size(); ++i) out.push_back(line(log[i]));
        return out;
    }

  private:
    using Kind = engine::DeviceEvent::Kind;
    std::string of(std::uint64_t id) {
        // Id 0 stands for the screen and never takes a letter.
        if (id == 0) return "screen";
        auto it = names_.find(id);
        if (it != names_.end()) return it->second;
        // Letters go out in the order targets are first printed, and a name given beforehand uses
        // none up. There is no step to two letters: after 26 targets the next character is the one
        // behind 'Z'.
        std::string n(1, char('A' + next_++));
        names_[id] = n;
        return n;
    }
    static std::string size(const engine::TextureState& t) {
        return std::to_string(t.width) + "x" + std::to_string(t.height);
    }
    static std::string sampling(const engine::TextureState& t) {
        // Clamp is left unsaid and only repeat is written, which keeps the usual line short.
        return std::string(t.filter == engine::TextureFilter::Point ? "point" : "bilinear") +
               (t.wrap == engine::TextureWrap::Clamp ? "" : " repeat");
    }
    static std::string number(float f) {
        char buf[32];
        // Five significant digits hide the last bits of float arithmetic: 1 / 720 prints as
        // 0.0013889. Expected strings have to be rounded the same way.
        std::snprintf(buf, sizeof buf, "%.5g", double(f + 0.0f));  // -0 reads as 0
        return buf;
    }
    std::string line(const engine::DeviceEvent& e) {
        const auto& t = e.target;
        switch (e.kind) {
            case Kind::TemporaryGet:
                return "get " + of(t.id) + " " + size(t) + " depth " + std::to_string(t.depthBits) +
                       (e.reused ? " reused" : "");
            case Kind::TemporaryRelease:
                return "release " + of(t.id);
            case Kind::TemporaryFree:
                return "free " + of(t.id);
            case Kind::TargetCreate:
                return "create " + of(t.id) + " " + size(t) + " depth " +
                       std::to_string(t.depthBits);
            case Kind::Discard:
                return "discard " + of(t.id);
            case Kind::Clear:
                return "clear " + of(t.id);
            case Kind::Draw:
                return "draw " + of(t.id) + " " + e.shader;
            case Kind::Pass:
                // A pass needs more than one expression, so it leaves the switch and is put
                // together below. The other kinds have returned by then.
                break;
        }
        std::string s = "pass " + of(t.id) + " <- " + of(e.source.id) + " " + sampling(e.source) +
                        " " + e.shader;
        // Values are printed in the order the event holds them, and the expected lines rely on
        // that order.
        for (auto& [n, v] : e.values) {
            s += " " + n + "=";
            switch (v.kind) {
                case engine::ShaderValueKind::Float:
                    s += number(v.data[0]);
                    break;
                case engine::ShaderValueKind::Texture: {
                    auto* tex = v.texture.get();
                    // The printed id, filter and wrap come from the state recorded with the event,
                    // matched by parameter name. The texture pointer only decides between that and
                    // "none".
                    for (auto& [tn, ts] : e.textures)
                        if (tn == n) s += tex ? of(ts.id) + " " + sampling(ts) : "none";
                    break;
                }
                // Every other kind is written with all four components, so a two-part offset ends
                // in ", 0, 0".
                default: {
                    s += "(";
                    for (int i = 0; i < 4; ++i)
                        s += (i ? ", " : "") + number(v.data[std::size_t(i)]);
                    s += ")";
                }
            }
        }
        return s;
    }

    std::map<std::uint64_t, std::string> names_;
    int next_ = 0;
};

// A world stepped by hand with the render step on `device`, and an orthographic camera 10
// units above the plane z = 0 that sees 2 units up and down.
class World {
  public:
    explicit World(engine::Device& device) {
        // Members are initialised in the order they are declared, so the engine already exists
        // when the constructor's body builds the loop on it.
        loop = std::make_unique<engine::RenderLoop>(*engine, device);
    }
    ~World() {
        // The loop was built on the engine and goes first. The clock, declared before both,
        // outlives them.
        loop.reset();
        engine.reset();
    }
    // Every call makes another object with another camera. Keep the reference if the same camera
    // is needed twice.
    engine::Camera& camera(const std::string& name = "camera") {
        auto& o = engine->createObject(name);
        engine::Transform::of(o).localPosition = {0, 0, 10};
        auto& c = o.addComponent<engine::Camera>();
        c.orthographicSize = 2;
        c.backgroundColor = {0, 0, 0, 1};
        return c;
    }
    void frame(double dt = 0.1) {
        // The clock moves before the frame runs, so this very frame sees dt as its elapsed time.
        clock.step(dt);
        engine->runFrame();
    }

    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>(&clock);
    std::unique_ptr<engine::RenderLoop> loop;
};

}  // namespace fx_test
