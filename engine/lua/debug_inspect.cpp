/*
 * Turns the stack of a stopped Lua state into frames, scopes and printable values, and runs
 * expressions as if they stood inside one of those frames. A caller lists frames, asks for a
 * frame's scopes, and follows the numeric references it gets back through variables() or
 * setVariable(). The references index a list that only grows while the object lives; those that
 * stand for a value also point into a registry table, which keeps that value from being collected.
 * Evaluation copies the frame's names into a table, runs the code against it and writes assigned
 * names back. Failures leave as std::runtime_error.
 */
#include "engine/lua/debug_inspect.h"

#include <cstdio>
#include <stdexcept>

#include "engine/lua/byte_object.h"
#include "engine/lua/errors.h"

namespace engine::lua::detail {
namespace {

// Long strings and big tables are cut where an editor's view would stop being useful.
constexpr std::size_t kMaxShownString = 512;
constexpr int kMaxChildren = 1000;

// Puts the stack top back on every way out, exceptions included. The inspection code borrows the
// stopped script's own stack, so leftovers would stay there; pushEvaluated() relies on its callers
// holding one of these when it throws.
struct StackRestore {
    lua_State* L;
    int top;
    explicit StackRestore(lua_State* l) : L(l), top(lua_gettop(l)) {}
    ~StackRestore() { lua_settop(L, top); }
};

// Cuts by source bytes before escaping, so the result can be longer than the limit. Control
// characters become decimal escapes: a tab (byte 9) is shown as \9. The dots of a cut string stand
// inside the closing quote.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s.substr(0, kMaxShownString)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 32) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%d", int(static_cast<unsigned char>(c)));
            out += buf;
        } else {
            out += c;
        }
    }
    if (s.size() > kMaxShownString) out += "...";
    return out + "\"";
}

// Decides whether a key is shown bare, as in name, or in brackets, as in ["my key"]. An empty
// string or a leading digit needs the brackets.
bool isIdentifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The evaluation environment's reads: the frame's names (upvalue 2) from upvalue 1, others from
// the globals (upvalue 3).
int envIndex(lua_State* L) {
    // Argument 1 is the environment table and argument 2 the name. The separate set of known names
    // is needed because a Lua table cannot hold nil: a local whose value is nil would otherwise
    // look absent and a global of the same name would show through.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    bool known = lua_toboolean(L, -1);
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (known)
        lua_rawget(L, lua_upvalueindex(1));
    else
        lua_gettable(L, lua_upvalueindex(3));
    return 1;
}

// Its writes: a frame name is written into upvalue 1 and marked in upvalue 4, to be written
// back into the frame.
int envNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    bool known = lua_toboolean(L, -1);
    lua_pop(L, 1);
    // Neither branch stores into the environment table itself. __index and __newindex fire only
    // for absent keys, so keeping it empty is what brings later uses of the same name here again.
    if (known) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, lua_upvalueindex(1));
        lua_pushvalue(L, 2);
        lua_pushboolean(L, 1);
        lua_rawset(L, lua_upvalueindex(4));
    } else {
        // The non-raw access lets a metatable on the globals, such as a strict-mode guard, act as
        // it does for ordinary script code.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_settable(L, lua_upvalueindex(3));
    }
    return 0;
}

}  // namespace

DebugInspect::DebugInspect(lua_State* L, int baseLevel) : L_(L), base_(baseLevel) {}

DebugInspect::~DebugInspect() {
    // Frees the table of kept values in one go, so the references handed out end with this object.
    // The state must still be open here.
    if (kept_ != LUA_NOREF) luaL_unref(L_, LUA_REGISTRYINDEX, kept_);
}

void DebugInspect::getFrame(int frame, lua_Debug& ar) const {
    if (frame < 0 || !lua_getstack(L_, level(frame), &ar))
        throw std::runtime_error("no frame " + std::to_string(frame));
}

// Stores the value in a registry table and returns a new reference to it. Slot and reference are
// counted apart: after scopes() has added Locals and Upvalues as references 1 and 2, the first
// kept value has slot 1 but reference 3. For Kind::Value the frame field of Ref holds the slot.
// Keeping the same value twice gives two references.
int DebugInspect::keep(int idx) {
    // A negative index has to become absolute before the pushes below shift what it means: -1 with
    // five values on the stack becomes 5. Pseudo-indices are not handled.
    if (idx < 0) idx = lua_gettop(L_) + 1 + idx;
    if (kept_ == LUA_NOREF) {
        lua_newtable(L_);
        kept_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L_, LUA_REGISTRYINDEX, kept_);
    lua_pushvalue(L_, idx);
    lua_rawseti(L_, -2, ++keptCount_);
    lua_pop(L_, 1);
    refs_.push_back({Kind::Value, keptCount_});
    return int(refs_.size());
}

// References start at 1, which leaves 0 free to mean "no children" in DebugValue. The result
// points into refs_, so it must not be held across a call that can add a reference.
const DebugInspect::Ref& DebugInspect::ref(int reference) const {
    if (reference < 1 || reference > int(refs_.size()))
        throw std::runtime_error("no variables under reference " + std::to_string(reference));
    return refs_[reference - 1];
}

std::vector<DebugFrame> DebugInspect::frames() {
    std::vector<DebugFrame> out;
    lua_Debug ar;
    for (int f = 0; lua_getstack(L_, level(f), &ar); ++f) {
        lua_getinfo(L_, "nSl", &ar);
        DebugFrame d;
        d.id = f;
        d.native = ar.what && std::string_view(ar.what) == "C";
        // Only chunks named with '@' come from a file; a chunk loaded from a string leaves the
        // source empty although the frame is not native.
        if (!d.native && ar.source && ar.source[0] == '@') d.source = ar.source + 1;
        d.line = d.native ? 0 : ar.currentline;
        if (ar.name)
            d.name = ar.name;
        else if (ar.what && std::string_view(ar.what) == "main")
            d.name = "main chunk";
        else if (d.native)
            d.name = "?";
        else
            d.name = "function <" + d.source + ":" + std::to_string(ar.linedefined) + ">";
        if (d.native) d.name = "[C] " + d.name;
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<DebugScope> DebugInspect::scopes(int frame) {
    StackRestore restore(L_);
    lua_Debug ar;
    // Checked before any reference is added, so a bad frame number throws without leaving entries
    // behind.
    getFrame(frame, ar);
    // Locals and Upvalues record only the frame number and are read anew on each variables() call,
    // so they show later assignments. The new size of refs_ is the 1-based reference.
    refs_.push_back({Kind::Locals, frame});
    std::vector<DebugScope> out{{"Locals", int(refs_.size()), false}};
    refs_.push_back({Kind::Upvalues, frame});
    out.push_back({"Upvalues", int(refs_.size()), false});
    // "f" pushes the frame's function, whose own environment is shown as Globals; it can differ
    // from the state's global table.
    lua_getinfo(L_, "f", &ar);
    lua_getfenv(L_, -1);
    if (lua_istable(L_, -1)) out.push_back({"Globals", keep(-1), true});
    return out;
}

DebugValue DebugInspect::describe(int idx, std::string name, bool quiet) {
    idx = idx < 0 ? lua_gettop(L_) + 1 + idx : idx;
    DebugValue v;
    v.name = std::move(name);
    v.type = typeNameAt(L_, idx);
    int t = lua_type(L_, idx);
    // Asked before the switch, so a byte object shows its size and gets no reference.
    if (auto bytes = bytesObjectAt(L_, idx)) {
        v.value = std::string(kBytesClassName) + " (" + std::to_string(bytes->size()) + " bytes)";
        return v;
    }
    switch (t) {
        case LUA_TNIL:
            v.value = "nil";
            break;
        case LUA_TBOOLEAN:
            v.value = lua_toboolean(L_, idx) ? "true" : "false";
            break;
        case LUA_TNUMBER:
            // lua_tostring turns a number into a string in place. Working on a copy matters when
            // idx is a key in a lua_next walk, since a changed key would break the walk.
            lua_pushvalue(L_, idx);
            v.value = lua_tostring(L_, -1);
            lua_pop(L_, 1);
            break;
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L_, idx, &len);
            // A quiet string comes back whole, without quotes, escapes or the length limit.
            v.value = quiet ? std::string(s, len) : quoted({s, len});
            break;
        }
        case LUA_TTABLE: {
            int n = 0;
            lua_pushnil(L_);
            while (lua_next(L_, idx) && n <= kMaxChildren) {
                lua_pop(L_, 1);
                ++n;
            }
            if (n > kMaxChildren) lua_pop(L_, 1);
            v.value = "table (" + std::to_string(n) + (n > kMaxChildren ? "+" : "") + ")";
            v.reference = keep(idx);
            break;
        }
        case LUA_TFUNCTION: {
            lua_Debug ar;
            // The ">" form of lua_getinfo pops the function it describes, so it is given a copy.
            lua_pushvalue(L_, idx);
            lua_getinfo(L_, ">S", &ar);
            if (ar.what && std::string_view(ar.what) == "C")
                v.value = "[C] function";
            else
                v.value = std::string("function ") +
                          (ar.source[0] == '@' ? ar.source + 1 : ar.short_src) + ":" +
                          std::to_string(ar.linedefined);
            break;
        }
        default: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%p", lua_topointer(L_, idx));
            v.value = v.type + ": " + buf;
            // For a value that is not a table, variables() can list only the metatable, so without
            // one there is nothing to expand.
            if (lua_getmetatable(L_, idx)) {
                lua_pop(L_, 1);
                v.reference = keep(idx);
            }
        }
    }
    return v;
}

std::vector<DebugValue> DebugInspect::variables(int reference) {
    StackRestore restore(L_);
    // A copy on purpose: describe() can call keep(), which grows refs_ and may move its elements.
    Ref r = ref(reference);
    std::vector<DebugValue> out;
    if (r.kind == Kind::Locals || r.kind == Kind::Upvalues) {
        lua_Debug ar;
        getFrame(r.frame, ar);
        if (r.kind == Kind::Locals) {
            for (int i = 1; const char* name = lua_getlocal(L_, &ar, i); ++i) {
                // Names that begin with '(' are the interpreter's temporaries, not variables of
                // the script.
                if (name[0] != '(') out.push_back(describe(-1, name));
                lua_pop(L_, 1);
            }
        } else {
            lua_getinfo(L_, "f", &ar);
            int fn = lua_gettop(L_);
            for (int i = 1; const char* name = lua_getupvalue(L_, fn, i); ++i) {
                // Upvalues of C functions have the empty string as their name and are left out.
                if (name[0]) out.push_back(describe(-1, name));
                lua_pop(L_, 1);
            }
        }
        return out;
    }
    lua_rawgeti(L_, LUA_REGISTRYINDEX, kept_);
    lua_rawgeti(L_, -1, r.frame);
    int value = lua_gettop(L_);
    if (lua_istable(L_, value)) {
        lua_pushnil(L_);
        // The size is tested first so that lua_next does not run once the list is full. The key
        // then left on the stack goes with StackRestore, and the metatable is still added after
        // the limit.
        while (int(out.size()) < kMaxChildren && lua_next(L_, value)) {
            std::string key;
            if (lua_type(L_, -2) == LUA_TSTRING && isIdentifier(lua_tostring(L_, -2)))
                key = lua_tostring(L_, -2);
            else
                key = "[" + describe(-2, {}).value + "]";
            out.push_back(describe(-1, std::move(key)));
            lua_pop(L_, 1);
        }
    }
    if (lua_getmetatable(L_, value)) out.push_back(describe(-1, "[metatable]"));
    return out;
}

// Leaves exactly one value above the caller's stack, the first result or nil.
void DebugInspect::pushEvaluated(int frame, std::string_view expression) {
    lua_Debug ar;
    if (frame != kGlobal) getFrame(frame, ar);
    // Tried as an expression first. "x = 5" does not compile as "return x = 5", so it is loaded
    // again as a statement; if that fails too, the second attempt's message is reported.
    std::string code = "return " + std::string(expression);
    if (luaL_loadbuffer(L_, code.data(), code.size(), "=(debug)") != 0) {
        lua_pop(L_, 1);
        if (luaL_loadbuffer(L_, expression.data(), expression.size(), "=(debug)") != 0) {
            std::string message = lua_tostring(L_, -1);
            lua_pop(L_, 1);
            throw std::runtime_error(message);
        }
    }
    int chunk = lua_gettop(L_);
    if (frame == kGlobal) {
        if (lua_pcall(L_, 0, 1, 0) != 0) {
            std::string message = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "(error object)";
            throw std::runtime_error(message);
        }
        return;
    }
    lua_newtable(L_);  // vars
    lua_newtable(L_);  // known names
    int vars = chunk + 1, known = chunk + 2;
    std::vector<std::pair<std::string, int>> locals, upvalues;
    lua_getinfo(L_, "f", &ar);
    int fn = lua_gettop(L_);
    // Takes the value on top of the stack, files it under the name and pops it. Noting a nil also
    // clears what an outer variable of that name had put in vars.
    auto note = [&](const char* name) {
        lua_pushstring(L_, name);
        lua_pushvalue(L_, -2);
        lua_rawset(L_, vars);
        lua_pushstring(L_, name);
        lua_pushboolean(L_, 1);
        lua_rawset(L_, known);
        lua_pop(L_, 1);
    };
    // Upvalues first: a local of the same name hides them, later locals hide earlier ones.
    for (int i = 1; const char* name = lua_getupvalue(L_, fn, i); ++i) {
        if (!name[0]) {
            lua_pop(L_, 1);
            continue;
        }
        upvalues.emplace_back(name, i);
        note(name);
    }
    for (int i = 1; const char* name = lua_getlocal(L_, &ar, i); ++i) {
        if (name[0] == '(') {
            lua_pop(L_, 1);
            continue;
        }
        locals.emplace_back(name, i);
        note(name);
    }
    lua_getfenv(L_, fn);
    int globals = lua_gettop(L_);
    lua_newtable(L_);  // changed names
    int changed = lua_gettop(L_);

    lua_newtable(L_);  // the environment
    lua_newtable(L_);  // its metatable
    lua_pushvalue(L_, vars);
    lua_pushvalue(L_, known);
    lua_pushvalue(L_, globals);
    lua_pushcclosure(L_, &envIndex, 3);
    lua_setfield(L_, -2, "__index");
    lua_pushvalue(L_, vars);
    lua_pushvalue(L_, known);
    lua_pushvalue(L_, globals);
    lua_pushvalue(L_, changed);
    lua_pushcclosure(L_, &envNewIndex, 4);
    lua_setfield(L_, -2, "__newindex");
    lua_setmetatable(L_, -2);
    lua_setfenv(L_, chunk);

    lua_pushvalue(L_, chunk);
    // The height without the copied chunk, used to see how many results came back. With before =
    // 6, "return 1, 2" leaves a top of 8, which is cut to 7; a statement without results leaves 6
    // and gets a nil.
    int before = lua_gettop(L_) - 1;
    if (lua_pcall(L_, 0, LUA_MULTRET, 0) != 0) {
        std::string message = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "(error object)";
        // Thrown before the write-back, so a failed chunk leaves the frame's variables as they
        // were, while its writes to globals or table fields have already happened.
        throw std::runtime_error(message);
    }
    if (lua_gettop(L_) == before) lua_pushnil(L_);
    lua_settop(L_, before + 1);
    int result = lua_gettop(L_);

    // What the code assigned to the frame's names goes back into the frame.
    getFrame(frame, ar);
    auto writeBack = [&](const std::string& name, auto set) {
        lua_pushstring(L_, name.c_str());
        lua_rawget(L_, changed);
        bool was = lua_toboolean(L_, -1);
        lua_pop(L_, 1);
        if (!was) return;
        lua_pushstring(L_, name.c_str());
        lua_rawget(L_, vars);
        set();
    };
    for (auto& [name, i] : locals) writeBack(name, [&, i = i] { lua_setlocal(L_, &ar, i); });
    for (auto& [name, i] : upvalues) {
        // An upvalue hidden by a local is skipped: in the evaluated code that name meant the
        // local.
        bool local = false;
        for (auto& l : locals) local = local || l.first == name;
        if (!local)
            writeBack(name, [&, i = i] {
                // lua_setupvalue pops the value only when it succeeds.
                if (!lua_setupvalue(L_, fn, i)) lua_pop(L_, 1);
            });
    }
    // Moves the result into the chunk's slot and drops the working tables above it.
    lua_pushvalue(L_, result);
    lua_replace(L_, chunk);
    lua_settop(L_, chunk);
}

DebugValue DebugInspect::evaluate(int frame, std::string_view expression, bool quiet) {
    StackRestore restore(L_);
    pushEvaluated(frame, expression);
    return describe(-1, std::string(expression), quiet);
}

bool DebugInspect::truthOf(int frame, std::string_view expression) {
    StackRestore restore(L_);
    pushEvaluated(frame, expression);
    // Lua's truth: only nil and false fail, so 0 and "" count as true. A statement without results
    // gives nil and thus false.
    return lua_toboolean(L_, -1);
}

DebugValue DebugInspect::setVariable(int reference, std::string_view name,
                                     std::string_view expression) {
    StackRestore restore(L_);
    Ref r = ref(reference);
    // A kept value belongs to no particular frame, so its new value is evaluated in the innermost
    // one. Evaluation comes before the name lookup, so its side effects remain even when the name
    // is not found.
    pushEvaluated(r.kind == Kind::Value ? 0 : r.frame, expression);
    int value = lua_gettop(L_);
    auto notFound = [&] {
        return std::runtime_error("no variable '" + std::string(name) + "' here");
    };
    if (r.kind == Kind::Locals || r.kind == Kind::Upvalues) {
        lua_Debug ar;
        getFrame(r.frame, ar);
        int found = 0;
        if (r.kind == Kind::Locals) {
            for (int i = 1; const char* n = lua_getlocal(L_, &ar, i); ++i) {
                // The search runs on after a match, so of several locals with one name the last
                // declared, which hides the others, is set.
                if (name == n) found = i;
                lua_pop(L_, 1);
            }
            if (!found) throw notFound();
            lua_pushvalue(L_, value);
            lua_setlocal(L_, &ar, found);
        } else {
            lua_getinfo(L_, "f", &ar);
            int fn = lua_gettop(L_);
            for (int i = 1; const char* n = lua_getupvalue(L_, fn, i); ++i) {
                if (name == n) found = i;
                lua_pop(L_, 1);
            }
            if (!found) throw notFound();
            lua_pushvalue(L_, value);
            lua_setupvalue(L_, fn, found);
        }
        return describe(value, std::string(name));
    }
    lua_rawgeti(L_, LUA_REGISTRYINDEX, kept_);
    lua_rawgeti(L_, -1, r.frame);
    int table = lua_gettop(L_);
    if (!lua_istable(L_, table)) throw notFound();
    // The child's key, found again by the name it was shown under.
    lua_pushnil(L_);
    while (lua_next(L_, table)) {
        lua_pop(L_, 1);
        // The type is checked before lua_tostring, which would otherwise convert a numeric key in
        // place and upset the walk.
        bool match = lua_type(L_, -1) == LUA_TSTRING && name == lua_tostring(L_, -1);
        if (!match) match = name == "[" + describe(-1, {}).value + "]";
        if (match) {
            // The key is still on top of the stack, so pushing the value completes the pair that
            // lua_rawset takes. Assigning nil removes the entry.
            lua_pushvalue(L_, value);
            lua_rawset(L_, table);
            return describe(value, std::string(name));
        }
    }
    throw notFound();
}

}  // namespace engine::lua::detail
