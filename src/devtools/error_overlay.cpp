/*
 * Turns errors and exceptions from the message log into a panel drawn over the running game. The
 * log listener can be called on any thread, so it parses a message and queues the report under a
 * lock; the per-frame callback swaps that queue out, merges the reports into the error list and
 * redraws the panel. The scene objects are created for the first report shown, then hidden and
 * reused. Dismissing keeps the list, whereas a script reload replaces it and drops main-thread
 * errors until the script host has changed.
 */
#include "src/devtools/error_overlay.h"

#include <algorithm>
#include <filesystem>

#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/rect_transform.h"
#include "engine/canvas/text.h"
#include "engine/gfx/device.h"
#include "engine/platform/utf8_path.h"
#include "engine/window/input.h"
#include "src/script/lua_manager.h"

namespace Ambrel::devtools {
namespace {

namespace cv = engine::canvas;

// Above anything a game would sort its own canvases to.
constexpr int kSortingOrder = 32000;
constexpr std::size_t kTracebackLines = 12;
constexpr std::size_t kMessageChars = 1200;

// With the anchors on the parent's corners the size delta is added to the parent's size: an inset
// of 10 in an 800 wide parent gives a 780 wide child, centred by its pivot.
cv::RectTransform& stretch(engine::SceneObject& o, float inset) {
    auto& rt = o.addComponent<cv::RectTransform>();
    rt.setAnchorMin({0, 0});
    rt.setAnchorMax({1, 1});
    rt.setPivot({0.5f, 0.5f});
    rt.setSizeDelta({-2 * inset, -2 * inset});
    rt.setAnchoredPosition({0, 0});
    return rt;
}

// Text with fewer than `lines` line breaks comes back whole. The "stack traceback:" line counts
// too, so a limit of 12 keeps it and the 11 lines below.
std::string firstLines(const std::string& text, std::size_t lines) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < lines; ++n) {
        at = text.find('\n', at);
        if (at == std::string::npos) return text;
        ++at;
    }
    return text.substr(0, at) + "\t...";
}

// The limit is in bytes. If a two-byte character occupies bytes 1199 and 1200, a cut at 1200 moves
// back to 1199 and the whole character goes.
std::string clip(const std::string& text, std::size_t chars) {
    if (text.size() <= chars) return text;
    std::size_t cut = chars;
    // Not inside a UTF-8 sequence: the layout would draw a broken character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + " ...";
}

}  // namespace

std::optional<std::string> ErrorOverlay::findScript(const std::string& chunk) {
    if (auto* host = LuaManager::instance.get(); host && host->lua)
        if (auto path = host->lua->searchList().find(chunk)) return engine::utf8FromPath(*path);
    const std::filesystem::path p = engine::pathFromUtf8(chunk);
    std::error_code ec;
    // A relative name the search list does not know ends as nullopt. The error_code overload makes
    // a failed file query count as not found instead of throwing.
    if (p.is_absolute() && std::filesystem::is_regular_file(p, ec)) return chunk;
    return std::nullopt;
}

ErrorOverlay::ErrorOverlay(engine::Engine& engine, SourceFinder finder)
    : engine_(engine), finder_(finder ? std::move(finder) : SourceFinder(&findScript)) {
    // Registered after finder_ is set, because heard() can run from here on and calls finder_
    // without checking that it holds a function.
    listener_ = engine::messageLog::addListener(engine::ListenerScope::AnyThread,
                                                [this](const engine::LogMessage& m) { heard(m); });
    // After the input state is read, so a dismissing key of this frame is seen in this frame.
    phase_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::input + 1,
                                   "error overlay", [this] { frame(); });
}

ErrorOverlay::~ErrorOverlay() {
    // Both callbacks hold `this`, so they are unhooked first. The root object is persistent and
    // has to be destroyed explicitly, unless it is already gone.
    engine::messageLog::removeListener(listener_);
    phase_.reset();
    if (auto* o = root_.get()) o->destroy();
}

void ErrorOverlay::heard(const engine::LogMessage& m) {
    if (m.kind != engine::LogKind::Error && m.kind != engine::LogKind::Exception) return;
    // After clearForReload() the outgoing host's errors are dropped until another instance takes
    // its place. The thread test comes first because oldHost_ is for the main thread only.
    if (engine::messageLog::onMainThread() && oldHost_ &&
        oldHost_.get() == LuaManager::instance.get())
        return;
    ErrorReport r =
        readError(m.kind == engine::LogKind::Error ? "error" : "exception", m.text, m.stackTrace);
    // On the main thread the script host that raised the error still runs: its search list
    // names the file. Other threads' errors are read in the next frame.
    if (engine::messageLog::onMainThread() && r.location)
        if (auto path = finder_(r.location->chunk))
            r.sourceLine = lineOf(*path, r.location->line).value_or("");
    std::lock_guard g(lock_);
    pending_.push_back(std::move(r));
}

bool ErrorOverlay::visible() const {
    auto* o = root_.get();
    return o && o->activeSelf();
}

void ErrorOverlay::dismiss() {
    errors_.dismissAll();
    if (auto* o = root_.get()) o->setActive(false);
}

void ErrorOverlay::clearForReload() {
    // A fresh list rather than dismissAll(): a dismissed report hands its flag on to repeats,
    // which would keep the same error from the new scripts hidden.
    errors_ = ErrorList();
    if (auto* o = root_.get()) o->setActive(false);
    oldHost_ = LuaManager::instance.get();
    std::lock_guard g(lock_);
    pending_.clear();
}

void ErrorOverlay::frame() {
    std::deque<ErrorReport> heard;
    {
        // The swap keeps the lock short, and an error logged during the work below can enter
        // heard() without meeting a mutex this thread already holds.
        std::lock_guard g(lock_);
        heard.swap(pending_);
    }

    // Input comes before the new reports are added, so a key press dismisses what was already
    // listed and an error first heard in this frame still shows.
    if (visible()) {
        const auto& in = engine::input();
        bool key = in.keyDown(engine::keys::Escape) || in.keyDown(engine::keys::Return) ||
                   in.keyDown(engine::keys::Space);
        bool click = in.mouseButtonDown(0) || in.mouseButtonDown(1) ||
                     std::any_of(in.touches().begin(), in.touches().end(),
                                 [](auto& t) { return t.phase == engine::TouchPhase::Began; });
        if (key || click) dismiss();
    }
    if (heard.empty()) return;
    for (auto& r : heard) {
        if (r.sourceLine.empty() && r.location)
            if (auto path = finder_(r.location->chunk))
                r.sourceLine = lineOf(*path, r.location->line).value_or("");
        errors_.add(std::move(r));
    }
    // Null when every report is dismissed: an error put away at a count of 57 goes to 58 on its
    // next repeat and the panel stays hidden.
    if (auto* r = errors_.showing()) show(*r);
}

void ErrorOverlay::build() {
    auto& root = engine_.createObject("Error overlay");
    root.setPersistent();
    root.addComponent<cv::RectTransform>();
    auto& canvas = root.addComponent<cv::Canvas>();
    canvas.sortingOrder = kSortingOrder;
    root_ = &root;

    // The dimmed game behind; as a raycast target it also keeps the click that dismisses the
    // overlay from reaching the game's widgets.
    auto& shade = engine_.createObject("shade", &root);
    stretch(shade, 0);
    shade.addComponent<cv::Image>().setColor({0, 0, 0, 0.4f});

    // Sizes come from the screen height at build time: 720 gives text of 21, an inset of 24, a
    // title of 28 and a traceback of 16; at 1080 the text is capped at 28.
    int h = engine::device().screenHeight();
    int size = std::clamp(h / 34, 9, 28);
    float inset = float(std::max(4, h / 30));
    // Along the top, as tall as its text: the game stays in sight below it.
    auto& box = engine_.createObject("box", &root);
    auto& boxRect = box.addComponent<cv::RectTransform>();
    boxRect.setAnchorMin({0, 1});
    boxRect.setAnchorMax({1, 1});
    boxRect.setPivot({0.5f, 1});
    boxRect.setSizeDelta({-2 * inset, 0});
    boxRect.setAnchoredPosition({0, -inset});
    box.addComponent<cv::Image>().setColor({0.16f, 0.04f, 0.05f, 0.94f});
    box.addComponent<cv::ContentSizeFitter>().verticalFit = cv::FitMode::PreferredSize;
    auto& column = box.addComponent<cv::VerticalLayoutGroup>();
    int pad = std::max(4, size / 2);
    column.padding = {pad, pad, pad, pad};
    column.spacing = float(size) / 2;
    column.childControlWidth = column.childControlHeight = true;
    column.childForceExpandWidth = true;
    column.childForceExpandHeight = false;

    auto line = [&](const char* name, int fontSize, engine::Color color, bool rich) {
        auto& o = engine_.createObject(name, &box);
        o.addComponent<cv::RectTransform>();
        auto& t = o.addComponent<cv::Text>();
        t.setFontSize(fontSize);
        t.setColor(color);
        // What scripts wrote is shown as written, markup included.
        t.setRichText(rich);
        t.setHorizontalOverflow(cv::HorizontalOverflow::Wrap);
        t.setVerticalOverflow(cv::VerticalOverflow::Overflow);
        return engine::Ref<cv::Text>(&t);
    };
    title_ = line("title", size + size / 3, {1, 0.45f, 0.42f, 1}, true);
    message_ = line("message", size, {1, 1, 1, 1}, false);
    source_ = line("source", size, {1, 0.82f, 0.4f, 1}, false);
    traceback_ = line("traceback", std::max(8, size * 4 / 5), {0.72f, 0.74f, 0.8f, 1}, false);
    hint_ = line("hint", std::max(8, size * 4 / 5), {0.6f, 0.6f, 0.65f, 1}, false);
}

void ErrorOverlay::show(const ErrorReport& r) {
    // Built on first use, and again if the root object has been destroyed since.
    if (!root_.get()) build();
    root_->setActive(true);
    std::string title = r.kind == "exception" ? "Script exception" : "Error";
    if (r.count > 1) title += "  <color=#ffd166>\xC3\x97" + std::to_string(r.count) + "</color>";
    title_->setText(title);
    message_->setText(clip(r.message, kMessageChars));
    std::string source;
    if (r.location) {
        source = r.location->chunk + ":" + std::to_string(r.location->line);
        if (!r.sourceLine.empty()) source += ":   " + r.sourceLine;
    }
    // Set on every call because the same rows serve all reports: one without a location hides this
    // row, and a later one with a location brings it back.
    source_->sceneObject().setActive(!source.empty());
    source_->setText(source);
    std::string trace = firstLines(r.traceback, kTracebackLines);
    // Added after the cut to kTracebackLines, so a long trace cannot push this note out.
    if (!r.where.empty()) trace += (trace.empty() ? "" : "\n") + ("caught in " + r.where);
    traceback_->sceneObject().setActive(!trace.empty());
    traceback_->setText(trace);
    hint_->setText("Esc, Return, Space or a click puts this away; the game goes on underneath.");
}

}  // namespace Ambrel::devtools
