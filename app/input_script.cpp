/*
 * Reads a text script into a flat list of steps and plays them against the engine's frames. The
 * constructor parses the file, starts collecting log lines and joins two frame phases: one injects
 * input, the other writes screenshots. Each frame, advance() runs steps from next_ onward until
 * one has to wait. waitUntil_ marks a timed step as begun and must be back at -1 before the next
 * step starts. A failure or an end step moves next_ past the last step and asks the engine to
 * quit.
 */
#include "app/input_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/window/window.h"

namespace player {
namespace {

using Kind = InputStep::Kind;

// Strips '\r' as well, since the file is opened in binary mode and may have Windows line ends. A
// string of blanks only gives an empty one.
std::string trim(std::string s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Cursor over the words of one script line. Its readers take words in order, and their errors
// carry the line number.
struct LineReader {
    int line;
    std::istringstream in;

    [[noreturn]] void bad(const std::string& why) const {
        throw std::invalid_argument("input script line " + std::to_string(line) + ": " + why);
    }
    double number(const char* what, double lo, double hi) {
        std::string w;
        if (!(in >> w)) bad(std::string("expects ") + what);
        double v = 0;
        // The whole word must be a number: "0.5x" stops at the x and is refused. NaN needs the
        // isfinite test, as it compares false with both bounds.
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc{} || end != w.data() + w.size() || !std::isfinite(v) || v < lo ||
            v > hi)
            bad(std::string(what) + " must be a number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", got '" + w + "'");
        return v;
    }
    float fraction(const char* what) { return float(number(what, 0, 1)); }
    double seconds() { return number("seconds", 0, 3600); }
    // Takes everything left, inner spaces included, so a wait-log text can be a phrase.
    std::string rest() {
        std::string r;
        std::getline(in, r);
        return trim(r);
    }
    // Called after a command has read its arguments. It also means "#" works only at the start of
    // a line: "click 0.5 0.5 # go" fails on the "#".
    void noMore() {
        std::string extra;
        if (in >> extra) bad("unexpected '" + extra + "'");
    }
};

}  // namespace

std::vector<InputStep> parseInputScript(const std::string& text) {
    std::vector<InputStep> steps;
    std::istringstream lines(text);
    std::string raw;
    int n = 0;
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++n;
        std::string l = trim(raw);
        if (l.empty() || l[0] == '#') continue;
        LineReader r{n, std::istringstream(l)};
        std::string word;
        r.in >> word;
        InputStep s;
        s.line = n;
        if (word == "wait-log") {
            s.kind = Kind::WaitLog;
            s.text = r.rest();
            if (s.text.empty()) r.bad("wait-log needs the text to wait for");
        } else if (word == "wait") {
            s.kind = Kind::Wait;
            s.seconds = r.seconds();
        } else if (word == "click" || word == "press" || word == "move" || word == "hold") {
            // click and hold begin as a press; the wait and release that complete them are added
            // below.
            s.kind = word == "move" ? Kind::Move : Kind::Press;
            s.x = r.fraction("x");
            s.y = r.fraction("y");
            if (word == "hold") s.seconds = r.seconds();
            // These commands can yield several steps, so they push their own and skip the shared
            // push at the end of the loop.
            steps.push_back(s);
            if (word == "click" || word == "hold") {
                // A click spans two frames so that the canvas sees the press before the release.
                InputStep wait = s, release = s;
                wait.kind = Kind::Wait;
                // "hold 0.5 0.5 2" becomes press, wait 2, release; a click gets a wait of 0, which
                // advance() still stretches to the next frame. All three steps keep the same line
                // number.
                wait.seconds = word == "hold" ? s.seconds : 0;
                release.kind = Kind::Release;
                steps.push_back(wait);
                steps.push_back(release);
            }
            r.noMore();
            continue;
        } else if (word == "release") {
            s.kind = Kind::Release;
        } else if (word == "drag") {
            s.kind = Kind::Drag;
            s.x = r.fraction("x");
            s.y = r.fraction("y");
            s.x2 = r.fraction("x");
            s.y2 = r.fraction("y");
            s.seconds = r.seconds();
        } else if (word == "key") {
            s.kind = Kind::Key;
            r.in >> s.text;
            if (!engine::keyFromName(s.text)) r.bad("unknown key '" + s.text + "'");
        } else if (word == "shot") {
            s.kind = Kind::Shot;
            r.in >> s.text;
            // The name becomes part of a file name inside the shot folder, so separators and a
            // leading dot are refused. A missing name leaves the text empty and is caught here as
            // well.
            if (s.text.empty() || s.text.find_first_of("/\\") != std::string::npos ||
                s.text.starts_with("."))
                r.bad("shot needs a plain name (no folders)");
        } else if (word == "timeout") {
            s.kind = Kind::Timeout;
            s.seconds = r.seconds();
        } else if (word == "end") {
            s.kind = Kind::End;
        } else {
            r.bad("unknown command '" + word + "'");
        }
        r.noMore();
        steps.push_back(std::move(s));
    }
    return steps;
}

InputScript::InputScript(engine::Engine& engine, engine::Device& device,
                         const std::filesystem::path& file, std::filesystem::path shotDir)
    : engine_(engine), device_(device), shotDir_(std::move(shotDir)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read the input script '" + file.string() + "'");
    std::stringstream text;
    text << in.rdbuf();
    // A bad script throws here, before the folder is made or the listener added. The destructor
    // does not run for a constructor that throws, so it could not remove the listener.
    steps_ = parseInputScript(text.str());
    std::filesystem::create_directories(shotDir_);
    listener_ = engine::messageLog::addListener(engine::ListenerScope::AnyThread,
                                                [this](const engine::LogMessage& m) {
                                                    // Messages can come from any thread while matchLog()
                                                    // searches the same list, hence the lock.
                                                    std::lock_guard lock(linesLock_);
                                                    lines_.emplace_back(m.text);
                                                });
    // Before the window reads its queue, so what is injected arrives in this very frame.
    input_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::window - 1,
                                   "input script", [this] { frame(); });
    readback_ = engine_.phases().join(
        engine::FramePhase::Present, engine::PhaseOrder::readback, "input script shots", [this] {
            // Set by a shot step earlier in the frame and cleared after writing, so each shot is
            // written once. This does not look at done(), so a shot that is the script's last step
            // is still written.
            if (pendingShot_.empty()) return;
            device_.writePng(shotDir_ / pendingShot_);
            engine::messageLog::plain("input: screenshot " + (shotDir_ / pendingShot_).string());
            pendingShot_.clear();
        });
}

InputScript::~InputScript() {
    // The listener holds `this` and appends to lines_, so it has to go before the members do.
    engine::messageLog::removeListener(listener_);
}

void InputScript::pointAt(float fx, float fy) {
    // The window's input counts pixels from the lower-left corner.
    float w = float(device_.screenWidth()), h = float(device_.screenHeight());
    // Scaling by size minus one keeps the far edges on the last pixel, and y is flipped. At
    // 1280x720, (0, 0) gives (0, 719) and (1, 1) gives (1279, 0).
    engine::inject::mouseMove(fx * (w - 1), (1 - fy) * (h - 1));
}

void InputScript::fail(const InputStep& s, const std::string& why) {
    failure_ = "input script line " + std::to_string(s.line) + ": " + why;
    engine::messageLog::error(failure_);
    // Makes done() true, so no later step runs while the engine is quitting.
    next_ = steps_.size();
    engine_.quit();
}

bool InputScript::matchLog(const std::string& text) {
    std::vector<std::string_view> any;
    std::string_view rest = text;
    // Cuts the text at each " || ": for "A || B" the bar is at 1, "A" is stored and 1 + 4
    // characters are dropped, leaving "B" for the push after the loop.
    for (auto bar = rest.find(" || "); bar != std::string_view::npos; bar = rest.find(" || ")) {
        any.push_back(rest.substr(0, bar));
        rest.remove_prefix(bar + 4);
    }
    any.push_back(rest);
    std::lock_guard lock(linesLock_);
    // The oldest line holding any of the alternatives wins, whatever their order in the script.
    // Lines logged before the wait began count too, so a reply that comes quickly after a click is
    // not missed.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        bool hit = false;
        for (auto a : any) hit = hit || lines_[i].find(a) != std::string::npos;
        if (!hit) continue;
        // Later waits look only at what came after the line that ended this one.
        lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(i) + 1);
        return true;
    }
    return false;
}

void InputScript::frame() {
    if (done() || !failure_.empty()) return;
    advance();
}

void InputScript::advance() {
    // Read once, so all steps run in this call share one game time.
    double now = engine_.time().time;
    while (next_ < steps_.size()) {
        const InputStep& s = steps_[next_];
        // Breaking out of the switch finishes the step and goes on in the same frame; returning
        // keeps it current for the next one, except where next_ was moved first.
        switch (s.kind) {
            case Kind::WaitLog:
                // The deadline is set on the first visit only, from the timeout in force then.
                if (waitUntil_ < 0) waitUntil_ = now + timeout_;
                // Tested before the deadline, so a line that arrives in the last frame still
                // counts.
                if (matchLog(s.text)) break;
                if (now >= waitUntil_) {
                    fail(s, "no message with \"" + s.text + "\" within " +
                                std::to_string(timeout_) + " s of game time");
                }
                return;
            case Kind::Wait:
                if (waitUntil_ < 0) {
                    waitUntil_ = now + s.seconds;
                    // Even a zero wait lets one frame pass: press and release land in two frames.
                    return;
                }
                // The small margin absorbs rounding in summed frame times, which could otherwise
                // cost an extra frame.
                if (now + 1e-9 < waitUntil_) return;
                break;
            case Kind::Press:
                pointAt(s.x, s.y);
                engine::inject::mouseButton(0, true);
                pressed_ = true;
                break;
            case Kind::Move:
                pointAt(s.x, s.y);
                break;
            case Kind::Release:
                engine::inject::mouseButton(0, false);
                pressed_ = false;
                break;
            case Kind::Drag: {
                // The first visit presses at the start point. waitUntil_ serves here only as the
                // mark that the drag has begun; its end is judged by t.
                if (waitUntil_ < 0) {
                    waitUntil_ = now + s.seconds;
                    stepStart_ = now;
                    pointAt(s.x, s.y);
                    engine::inject::mouseButton(0, true);
                    pressed_ = true;
                    return;
                }
                // Share of the drag that has passed: 0.5 s into a 2 s drag from x 0.2 to 0.6, t is
                // 0.25 and x is 0.3. A drag of 0 seconds goes straight to 1, avoiding a division
                // by zero.
                double t = s.seconds > 0 ? (now - stepStart_) / s.seconds : 1;
                if (t > 1) t = 1;
                pointAt(float(s.x + (s.x2 - s.x) * t), float(s.y + (s.y2 - s.y) * t));
                if (t < 1) return;
                // The last move and the release in two frames, as a finger would.
                if (!dragArrived_) {
                    dragArrived_ = true;
                    return;
                }
                // Reset for the next drag, which would otherwise release in the frame it arrives.
                dragArrived_ = false;
                engine::inject::mouseButton(0, false);
                pressed_ = false;
                break;
            }
            case Kind::Key: {
                // parseInputScript refused unknown names, so the optional holds a value.
                auto k = *engine::keyFromName(s.text);
                engine::inject::key(k, true);
                engine::inject::key(k, false);
                break;
            }
            case Kind::Shot: {
                char name[16];
                // The counter is raised first, so "shot menu" as the first shot gives
                // "01-menu.png"; from 100 on the number simply grows wider.
                std::snprintf(name, sizeof name, "%02d-", ++shots_);
                pendingShot_ = name + s.text + ".png";
                // The return skips the shared code after the switch, so the step is finished here.
                // pendingShot_ holds one name, and a second shot in this frame would overwrite it.
                ++next_;
                waitUntil_ = -1;
                return;  // one shot a frame
            }
            case Kind::Timeout:
                timeout_ = s.seconds;
                break;
            case Kind::End:
                engine::messageLog::plain("input: the script ended the run");
                next_ = steps_.size();
                engine_.quit();
                return;
        }
        ++next_;
        // Without this the next timed step would take itself for one already begun.
        waitUntil_ = -1;
    }
}

}  // namespace player
