/*
 * Builds a small canvas panel in code and keeps its text and graph current from a callback in each
 * frame's events phase. frame() drives the rest: it calls build() when the panel is gone or the
 * screen height has changed, marks the graph for redrawing, and calls refresh() once
 * kRefreshSeconds have passed. refresh() averages the frames the profiler holds and turns running
 * totals into rates by subtracting the values it stored the time before, so those values and
 * lastNs_ must move on together.
 */
#include "src/devtools/stats_overlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/rect_transform.h"
#include "engine/canvas/text.h"
#include "engine/core/profile/frame_stats.h"
#include "engine/core/profile/profile.h"
#include "engine/gfx/device.h"
#include "src/devtools/frame_graph.h"
#include "src/script/lua_manager.h"

namespace Ambrel::devtools {
namespace {

namespace cv = engine::canvas;
namespace prof = engine::profile;

// Above the game's canvases, below the error overlay's.
constexpr int kSortingOrder = 31990;
// The most lines refresh() puts in the body: phases, draw calls, UI batches, textures, Lua and
// socket. The panel's height is worked out from it, so a new line there needs a higher count here.
constexpr int kBodyLines = 6;

// Text past 255 characters is cut off. The arguments go through C varargs, so a std::string has to
// be passed as c_str().
std::string format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Steps by 1024: 1536 gives "1.5 KB", 1023 stays "1023 B".
std::string bytes(double n) {
    if (n >= 1024.0 * 1024) return format("%.1f MB", n / (1024.0 * 1024));
    if (n >= 1024) return format("%.1f KB", n / 1024);
    return format("%.0f B", n);
}

// Takes y as the distance down from the parent's top; anchored positions grow upwards, so it is
// negated. With both anchors on one corner the size delta is the plain size.
cv::RectTransform& topLeft(engine::SceneObject& o, float x, float y, float w, float h) {
    auto& rt = o.addComponent<cv::RectTransform>();
    rt.setAnchorMin({0, 1});
    rt.setAnchorMax({0, 1});
    rt.setPivot({0, 1});
    rt.setSizeDelta({w, h});
    rt.setAnchoredPosition({x, -y});
    return rt;
}

}  // namespace

StatsOverlay::StatsOverlay(engine::Engine& engine) : engine_(engine) {
    prof::listen(prof::Listener::Stats, true);
    phase_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::input + 3,
                                   "stats overlay", [this] { frame(); });
}

StatsOverlay::~StatsOverlay() {
    prof::listen(prof::Listener::Stats, false);
    phase_.reset();
    if (auto* o = root_.get()) o->destroy();
}

void StatsOverlay::setVisible(bool on) {
    visible_ = on;
    prof::listen(prof::Listener::Stats, on);
    if (auto* o = root_.get()) o->setActive(on);
    // Frames from before the hiding would otherwise count in the averages when the overlay is
    // shown again.
    if (!on) prof::FrameStats::clear();
}

// Until the first frame() builds the panel both references are empty and the result is a single
// newline. The header's color tags are part of the text.
std::string StatsOverlay::text() const {
    auto* h = header_.get();
    auto* b = body_.get();
    return (h ? h->text() : "") + "\n" + (b ? b->text() : "");
}

void StatsOverlay::build() {
    if (auto* o = root_.get()) o->destroy();
    const int screenH = engine::device().screenHeight();
    builtForHeight_ = screenH;
    // Readable from 360 lines up; no larger than it needs to be on a big screen.
    const int size = std::clamp(screenH / 40, 10, 18);
    const float pad = float(std::max(3, size / 2));
    const float line = float(size) * 1.3f;
    const float width = float(size) * 33;
    const float graphH = float(size) * 3;

    auto& root = engine_.createObject("Stats overlay");
    root.setPersistent();
    root.addComponent<cv::RectTransform>();
    root.addComponent<cv::Canvas>().sortingOrder = kSortingOrder;
    root_ = &root;

    auto& panel = engine_.createObject("panel", &root);
    const float panelH = pad * 3 + line * (1 + kBodyLines) + graphH;
    topLeft(panel, pad, pad, width + 2 * pad, panelH);
    auto& shade = panel.addComponent<cv::Image>();
    shade.setColor({0.05f, 0.06f, 0.09f, 0.78f});
    shade.setRaycastTarget(false);  // the game under it takes its clicks as before

    auto text = [&](const char* name, float y, float h, engine::Color color) {
        auto& o = engine_.createObject(name, &panel);
        topLeft(o, pad, y, width, h);
        auto& t = o.addComponent<cv::Text>();
        t.setFontSize(size);
        t.setColor(color);
        t.setRichText(true);
        t.setRaycastTarget(false);
        t.setHorizontalOverflow(cv::HorizontalOverflow::Overflow);
        t.setVerticalOverflow(cv::VerticalOverflow::Overflow);
        return engine::Ref<cv::Text>(&t);
    };
    header_ = text("header", pad, line, {1, 1, 1, 1});
    auto& graph = engine_.createObject("graph", &panel);
    topLeft(graph, pad, pad + line, width, graphH);
    auto& g = graph.addComponent<FrameGraph>();
    g.setRaycastTarget(false);
    graph_ = &g;
    body_ = text("body", 2 * pad + line + graphH, line * kBodyLines, {0.82f, 0.86f, 0.92f, 1});
}

void StatsOverlay::frame() {
    if (!visible_) return;
    if (!root_.get() || builtForHeight_ != engine::device().screenHeight()) {
        build();
        // Makes the new panel's numbers fill in on this same frame, not a refresh later.
        lastNs_ = -1;
    }
    if (auto* g = graph_.get()) g->setVerticesDirty();
    const std::int64_t now = prof::nowNs();
    if (lastNs_ >= 0 && double(now - lastNs_) < kRefreshSeconds * 1e9) return;
    refresh(lastNs_ >= 0 ? double(now - lastNs_) / 1e9 : 0);
    lastNs_ = now;
}

void StatsOverlay::refresh(double seconds) {
    using prof::FrameStats;
    // Averages over the frames held: steadier to read than the last frame alone.
    prof::FrameRecord avg;
    const std::size_t n = FrameStats::size();
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& f = FrameStats::at(i);
        // Each frame adds its n-th part; with no frames held the loop is skipped and nothing
        // divides by zero.
        avg.frameMs += f.frameMs / double(n);
        avg.workMs += f.workMs / double(n);
        for (int p = 0; p < prof::kPhaseCount; ++p) avg.phaseMs[p] += f.phaseMs[p] / double(n);
        worst = std::max(worst, f.frameMs);
    }
    header_->setText(
        format("<color=#7CFC9A>%.1f fps</color>   %.2f ms a frame   (work %.2f, "
               "worst %.1f)",
               FrameStats::fps(), avg.frameMs, avg.workMs, worst));

    // The labels rely on the order of the phase indexes, 0 to 4.
    std::string body =
        format("events %.2f  update %.2f  canvas %.2f  render %.2f  present %.2f ms",
               avg.phaseMs[0], avg.phaseMs[1], avg.phaseMs[2], avg.phaseMs[3], avg.phaseMs[4]);
    const auto& ds = engine::device().stats();
    body +=
        format("\ndraw calls %d  triangles %d  passes %d", ds.drawCalls, ds.triangles, ds.passes);
    if (auto* cs = cv::CanvasSystem::current()) {
        const auto& b = cs->batchBreaks();
        body += format("\nUI batches %d, ended by material %d, texture %d, canvas %d",
                       cs->drawCalls(), b.material, b.texture, b.canvas);
    }
    body += format("\ntextures and targets %lld, %s",
                   static_cast<long long>(engine::Texture::liveCount()),
                   bytes(double(engine::Texture::liveBytes())).c_str());

    auto& t = prof::totals();
    // 5 packets over 0.25 s give 20 a second. On the first refresh after a build seconds is 0: the
    // rate shows 0, but the total is still stored as the next starting point.
    auto rate = [&](std::int64_t now, std::int64_t& last) {
        const double r = seconds > 0 ? double(now - last) / seconds : 0;
        last = now;
        return r;
    };
    // Taken even with no Lua state, so that the stored total keeps up with the time between
    // refreshes.
    const double gcRate = rate(t.gcCycles.value(), gcCycles_);
    std::string lua = "no Lua state";
    if (auto* host = LuaManager::instance.get(); host && host->lua && host->lua->isOpen()) {
        lua_State* L = host->lua->L();
        // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over: 300 and 512 make
        // 300.5 KB.
        const double kb = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
        lua = format("Lua heap %s, GC %.1f cycles/s", bytes(kb * 1024).c_str(), gcRate);
    }
    body += "\n" + lua;
    const double pin = rate(t.packetsIn.value(), packetsIn_),
                 bin = rate(t.socketBytesIn.value(), bytesIn_),
                 pout = rate(t.packetsOut.value(), packetsOut_),
                 bout = rate(t.socketBytesOut.value(), bytesOut_);
    body += format("\nsocket in %.0f packets/s %s/s, out %.0f/s %s/s; downloads %lld", pin,
                   bytes(bin).c_str(), pout, bytes(bout).c_str(),
                   static_cast<long long>(std::max<std::int64_t>(0, t.downloadsRunning.value())));
    body_->setText(body);
}

}  // namespace Ambrel::devtools
