#include "src/devtools/debug_adapter.h"

#include <map>
#include <stdexcept>
#include <system_error>

#include "src/net/tick.h"
#include "src/script/lua_manager.h"

namespace Ambrel::devtools {

namespace fs = std::filesystem;
using engine::lua::DebugValue;
using engine::lua::LineBreakpoint;
using engine::lua::Resume;
using engine::lua::StopReason;

namespace {

constexpr int kThread = 1;  // the scripts run on the main thread only
constexpr const char* kErrorFilter = "errors";

const char* reasonName(StopReason r) {
    switch (r) {
        case StopReason::Breakpoint:
            return "breakpoint";
        case StopReason::Step:
            return "step";
        case StopReason::Pause:
            return "pause";
        case StopReason::Error:
            return "exception";
    }
    return "pause";
}

std::string text(const nlohmann::json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int integer(const nlohmann::json& args, const char* key, int fallback) {
    auto it = args.find(key);
    return it != args.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

}  // namespace

DebugAdapter::DebugAdapter(engine::Engine& engine, DebugOptions options)
    : engine_(engine), options_(std::move(options)), channel_(options_.port) {
    phase_ = engine_.phases().join(engine::FramePhase::Events, engine::PhaseOrder::transfers + 10,
                                   "debug adapter", [this] { frame(); });
    // The game's log lines as the editor's output, from whichever thread logged them.
    listener_ = engine::messageLog::addListener(
        engine::ListenerScope::AnyThread, [this](const engine::LogMessage& m) {
            if (!configured_) return;
            std::string line(m.text);
            if (!m.stackTrace.empty()) line += "\n" + std::string(m.stackTrace);
            bool bad = m.kind != engine::LogKind::Plain;
            event("output", {{"category", bad ? "stderr" : "stdout"}, {"output", line + "\n"}});
        });
}

DebugAdapter::~DebugAdapter() {
    engine::messageLog::removeListener(listener_);
    if (channel_.connected()) event("terminated", json::object());
}

void DebugAdapter::frame() {
    watchSession();
    while (auto m = channel_.take()) handle(*m);
}

void DebugAdapter::watchSession() {
    if (channel_.session() != session_) {
        endSession();
        session_ = channel_.session();
    } else if (session_ && !channel_.connected() && configured_) {
        endSession();
    }
}

void DebugAdapter::endSession() {
    configured_ = false;
    hooks_.clear();
    resumed_ = true;
}

bool DebugAdapter::waitForEditor() {
    engine::messageLog::plain("ambrel: waiting for an editor to attach to the debugger");
    while (!configured_) {
        frame();
        if (configured_) break;
        if (idle_ && !idle_()) return false;
        channel_.waitForMessage(15);
    }
    return true;
}

// --- sources

std::vector<fs::path> DebugAdapter::roots() const {
    std::vector<fs::path> out;
    if (!options_.package.empty()) {
        out.push_back(options_.package / "assets" / "lua");
        out.push_back(options_.package / "assets" / "gamelua");
    }
    auto* host = LuaManager::instance.get();
    if (host && host->lua)
        for (auto& dir : host->lua->searchList().dirs()) out.push_back(dir);
    return out;
}

std::string DebugAdapter::pathOf(const std::string& chunk) const {
    std::error_code ec;
    for (auto& root : roots()) {
        fs::path p = root / fs::path(chunk);
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    }
    return chunk;
}

std::string DebugAdapter::chunkOf(const std::string& path) const {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) p = fs::path(path).lexically_normal();
    for (auto& root : roots()) {
        fs::path r = fs::weakly_canonical(root, ec);
        if (ec) continue;
        fs::path rel = p.lexically_relative(r);
        if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
    return fs::path(path).generic_string();
}

// --- requests

void DebugAdapter::handle(const json& message) {
    if (message.is_null()) {
        respond(json::object(), false, nullptr, "the message is not a JSON object");
        return;
    }
    if (message.value("type", "") != "request") return;
    std::string command = text(message, "command");
    json args = message.contains("arguments") && message["arguments"].is_object()
                    ? message["arguments"]
                    : json::object();
    try {
        json body = answer(command, args);
        respond(message, true, body, {});
    } catch (const std::exception& e) {
        respond(message, false, nullptr, e.what());
    }
    if (command == "initialize") event("initialized", json::object());
    if (command == "disconnect") {
        endSession();
        channel_.dropClient();
    }
}

DebugAdapter::json DebugAdapter::answer(const std::string& command, const json& args) {
    if (command == "initialize")
        return {{"supportsConfigurationDoneRequest", true},
                {"supportsConditionalBreakpoints", true},
                {"supportsHitConditionalBreakpoints", true},
                {"supportsLogPoints", true},
                {"supportsEvaluateForHovers", true},
                {"supportsSetVariable", true},
                {"supportTerminateDebuggee", false},
                {"exceptionBreakpointFilters",
                 json::array({{{"filter", kErrorFilter},
                               {"label", "Script errors"},
                               {"description",
                                "Errors that reach the shell: uncaught ones and those in "
                                "callbacks the shell catches"},
                               {"default", true}}})}};
    if (command == "attach" || command == "launch") return nullptr;
    if (command == "setBreakpoints") return setBreakpoints(args);
    if (command == "setExceptionBreakpoints") {
        bool on = false;
        if (auto it = args.find("filters"); it != args.end() && it->is_array())
            for (auto& f : *it) on = on || (f.is_string() && f == kErrorFilter);
        hooks_.setBreakOnErrors(on);
        return nullptr;
    }
    if (command == "configurationDone") {
        configured_ = true;
        return nullptr;
    }
    if (command == "threads")
        return {{"threads", json::array({{{"id", kThread}, {"name", "main"}}})}};
    if (command == "pause") {
        hooks_.requestPause();
        return nullptr;
    }
    if (command == "disconnect") return nullptr;

    static const std::map<std::string, Resume> resumes = {{"continue", Resume::Continue},
                                                          {"next", Resume::StepOver},
                                                          {"stepIn", Resume::StepIn},
                                                          {"stepOut", Resume::StepOut}};
    if (auto it = resumes.find(command); it != resumes.end()) {
        if (!hooks_.isStopped()) throw std::runtime_error("the game is not paused");
        hooks_.resume(it->second);
        resumed_ = true;
        return command == "continue" ? json{{"allThreadsContinued", true}} : json(nullptr);
    }
    bool inspecting = command == "stackTrace" || command == "scopes" || command == "variables" ||
                      command == "evaluate" || command == "setVariable";
    if (!inspecting) throw std::runtime_error("unknown request '" + command + "'");
    if (command == "evaluate" && !hooks_.isStopped()) {
        // The debug console while the game runs: the globals only.
        DebugValue v = hooks_.evaluateRunning(text(args, "expression"));
        return {{"result", v.value}, {"type", v.type}, {"variablesReference", 0}};
    }
    if (!hooks_.isStopped())
        throw std::runtime_error("the game is running: pause it to look at its scripts");
    if (command == "stackTrace") return stackTrace(args);
    if (command == "scopes") {
        json scopes = json::array();
        for (auto& s : hooks_.scopes(integer(args, "frameId", 0)))
            scopes.push_back({{"name", s.name},
                              {"variablesReference", s.reference},
                              {"presentationHint", s.name == "Locals" ? "locals" : ""},
                              {"expensive", s.expensive}});
        return {{"scopes", scopes}};
    }
    if (command == "variables") {
        json vars = json::array();
        for (auto& v : hooks_.variables(integer(args, "variablesReference", 0)))
            vars.push_back(variable(v));
        return {{"variables", vars}};
    }
    if (command == "evaluate") {
        DebugValue v = hooks_.evaluate(integer(args, "frameId", 0), text(args, "expression"));
        return {{"result", v.value}, {"type", v.type}, {"variablesReference", v.reference}};
    }
    DebugValue v = hooks_.setVariable(integer(args, "variablesReference", 0), text(args, "name"),
                                      text(args, "value"));
    return {{"value", v.value}, {"type", v.type}, {"variablesReference", v.reference}};
}

DebugAdapter::json DebugAdapter::setBreakpoints(const json& args) {
    std::string path;
    if (auto it = args.find("source"); it != args.end() && it->is_object())
        path = text(*it, "path");
    if (path.empty()) throw std::runtime_error("setBreakpoints needs source.path");
    std::vector<LineBreakpoint> wanted;
    if (auto it = args.find("breakpoints"); it != args.end() && it->is_array())
        for (auto& b : *it) {
            if (!b.is_object()) continue;
            wanted.push_back({.line = integer(b, "line", 0),
                              .condition = text(b, "condition"),
                              .hitCondition = text(b, "hitCondition"),
                              .logMessage = text(b, "logMessage")});
        }
    json out = json::array();
    for (auto& b : hooks_.setBreakpoints(chunkOf(path), std::move(wanted)))
        out.push_back({{"id", b.id}, {"verified", true}, {"line", b.line}});
    return {{"breakpoints", out}};
}

DebugAdapter::json DebugAdapter::stackTrace(const json& args) {
    auto frames = hooks_.frames();
    int start = std::max(0, integer(args, "startFrame", 0));
    int levels = integer(args, "levels", 0);
    json out = json::array();
    for (int i = start; i < int(frames.size()) && (levels <= 0 || i < start + levels); ++i) {
        auto& f = frames[std::size_t(i)];
        json j = {{"id", f.id}, {"name", f.name}, {"line", f.line}, {"column", f.line ? 1 : 0}};
        if (f.native)
            j["presentationHint"] = "subtle";
        else if (!f.source.empty())
            j["source"] = {{"name", fs::path(f.source).filename().string()},
                           {"path", pathOf(f.source)}};
        out.push_back(std::move(j));
    }
    return {{"stackFrames", out}, {"totalFrames", frames.size()}};
}

DebugAdapter::json DebugAdapter::variable(const DebugValue& v) {
    return {{"name", v.name},
            {"value", v.value},
            {"type", v.type},
            {"variablesReference", v.reference}};
}

void DebugAdapter::respond(const json& request, bool success, const json& body,
                           const std::string& error) {
    json r = {{"seq", seq_++},
              {"type", "response"},
              {"request_seq", request.is_object() ? request.value("seq", 0) : 0},
              {"success", success},
              {"command", request.is_object() ? request.value("command", "") : ""}};
    if (!body.is_null()) r["body"] = body;
    if (!success) r["message"] = error;
    channel_.send(r);
}

void DebugAdapter::event(const std::string& name, json body) {
    channel_.send({{"seq", seq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

// --- stops

void DebugAdapter::stopped(const engine::lua::StopEvent& e) {
    json body = {
        {"reason", reasonName(e.reason)}, {"threadId", kThread}, {"allThreadsStopped", true}};
    if (e.reason == StopReason::Error) {
        body["text"] = e.text;
        body["description"] = "Script error: " + e.text;
    }
    if (e.breakpointId) body["hitBreakpointIds"] = json::array({e.breakpointId});
    event("stopped", body);
    resumed_ = false;
    Korvane::socket::holdTicks(true);
    while (!resumed_) {
        frame();
        if (resumed_) break;
        if (idle_ && !idle_()) {
            // The window was closed: the run ends once the scripts have left the stop.
            endSession();
            engine_.quit();
            break;
        }
        channel_.waitForMessage(15);
    }
    Korvane::socket::holdTicks(false);
    if (configured_) event("continued", {{"threadId", kThread}, {"allThreadsContinued", true}});
}

void DebugAdapter::logpoint(const std::string& line) {
    event("output", {{"category", "console"}, {"output", line + "\n"}});
}

}  // namespace Ambrel::devtools
