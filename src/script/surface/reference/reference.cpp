#include "src/script/surface/reference/reference.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <sstream>
#include <vector>

#include "engine/canvas/bind/wrap_canvas.h"
#include "engine/lua/bind.h"
#include "engine/lua/state_data.h"
#include "src/script/surface/binding_table.h"

namespace Ambrel {

using engine::lua::ClassInfo;
using engine::lua::FunctionKind;
using engine::lua::Lifetime;
using engine::lua::Overload;
using engine::lua::OverloadSet;
using engine::lua::StateData;
using engine::lua::TypeDesc;

std::unique_ptr<engine::lua::State> scriptHostState() {
    // What the player installs before it starts the host: the graphics layer's classes, then
    // the canvas's.
    engine::canvas::installCanvasBindings();
    engine::lua::StateOptions options;
    options.engineModule = false;
    auto state = std::make_unique<engine::lua::State>(options);
    installBindingTable(state->L());
    return state;
}

namespace {

struct Property {
    std::string name;
    bool isStatic = false;
    bool get = false;
    bool set = false;
    TypeDesc type;
    std::string help;
};

struct Constant {
    std::string name;
    std::string value;
    std::string type;
};

struct ClassDoc {
    const ClassInfo* info;
    std::vector<const OverloadSet*> functions;  // by name
    std::vector<Property> properties;           // in registration order
    std::vector<Constant> constants;            // by name
};

std::string moduleOf(const std::string& fullName) {
    auto dot = fullName.rfind('.');
    return dot == std::string::npos ? std::string() : fullName.substr(0, dot);
}

std::string pageOf(const std::string& module) {
    return (module.empty() ? std::string("global") : module) + ".md";
}

// The script-side name of a type; `lua` says whether it is for the language server, which
// has no "bytes" of its own (an alias in the annotation file).
std::string typeName(const StateData& core, const TypeDesc& t) {
    std::string s;
    if (t.cls) {
        const ClassInfo* c = core.find(*t.cls);
        s = c ? c->fullName : "any";
    } else if (!t.parts.empty()) {
        const char* sep = t.multiple ? ", " : "|";
        for (std::size_t i = 0; i < t.parts.size(); ++i)
            s += (i ? sep : "") + typeName(core, t.parts[i]);
        return s;
    } else {
        s = std::string(t.lua);
    }
    if (t.nilable && s != "any" && s != "nil") s += "|nil";
    return s;
}

// A parameter's type; a callback's says what it is called with.
std::string paramType(const StateData& core, const engine::lua::ParamDesc& p) {
    if (!p.callbackArgs) return typeName(core, p.type);
    std::string s = "fun(" + *p.callbackArgs + ")";
    return p.type.nilable ? s + "|nil" : s;
}

std::string paramName(const engine::lua::ParamDesc& p, std::size_t i) {
    return p.name.empty() ? "a" + std::to_string(i + 1) : p.name;
}

// The first line of help among a name's overloads.
std::string helpOf(const OverloadSet& set) {
    for (const auto& o : set.overloads())
        if (!o->help.empty()) return o->help;
    return {};
}

std::vector<ClassDoc> gather(lua_State* L) {
    StateData& core = StateData::of(L);
    std::vector<ClassDoc> out;
    for (const ClassInfo* info : core.classes()) {
        ClassDoc d{info, {}, {}, {}};
        for (const auto& [name, set] : info->functions) d.functions.push_back(set.get());
        for (const auto& a : info->accessors) {
            auto it = std::find_if(d.properties.begin(), d.properties.end(), [&](auto& p) {
                return p.name == a->name && p.isStatic == !a->instance;
            });
            if (it == d.properties.end()) {
                d.properties.push_back({a->name, !a->instance, false, false, a->type, {}});
                it = d.properties.end() - 1;
            }
            if (it->help.empty()) it->help = a->help;
            (a->getter ? it->get : it->set) = true;
            if (a->getter) it->type = a->type;  // the getter's type is what a script reads
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, info->constants);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                Constant c{lua_tostring(L, -2), {}, lua_typename(L, lua_type(L, -1))};
                if (lua_type(L, -1) == LUA_TNUMBER) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L, -1));
                    c.value = buf;
                } else if (lua_type(L, -1) == LUA_TSTRING) {
                    c.value = engine::lua::describe::literal(std::string(lua_tostring(L, -1)));
                } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
                    c.value = lua_toboolean(L, -1) ? "true" : "false";
                } else {
                    c.value = "(" + c.type + ")";
                }
                d.constants.push_back(std::move(c));
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        std::sort(d.constants.begin(), d.constants.end(),
                  [](auto& a, auto& b) { return a.name < b.name; });
        out.push_back(std::move(d));
    }
    return out;
}

// The parameters of one overload: "(a1: integer, a2: string = "")" and the Lua call form.
std::string callForm(const StateData& core, const ClassInfo& cls, const OverloadSet& set,
                     const Overload& o) {
    std::string head;
    switch (set.kind()) {
        case FunctionKind::Method:
            head = "obj:" + set.name();
            break;
        case FunctionKind::Static:
        case FunctionKind::Ctor:
            head = cls.fullName + "." + set.name();
            break;
        case FunctionKind::Meta:
            head = set.name();
            break;
    }
    std::string args;
    for (std::size_t i = 0; i < o.params.size(); ++i) {
        const auto& p = o.params[i];
        if (i) args += ", ";
        std::string one = paramName(p, i) + ": " + paramType(core, p);
        if (p.defaultValue) one = "[" + one + " = " + *p.defaultValue + "]";
        args += one;
    }
    return head + "(" + args + ")";
}

std::string escapeCell(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string resultText(const StateData& core, const Overload& o) {
    if (o.result.lua == "nil" && o.result.parts.empty() && !o.result.cls) return "";
    TypeDesc t = o.result;
    if (o.set && o.set->kind() == FunctionKind::Ctor) t.nilable = false;  // New makes one
    return typeName(core, t);
}

std::string countsText(const OverloadSet& set, const Overload& o) {
    int receiver = set.kind() == FunctionKind::Method ? 1 : 0;
    int lo = o.minArgs - receiver, hi = o.maxArgs - receiver;
    if (o.maxArgs == INT_MAX) return std::to_string(lo) + " or more";
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
}

void writeClass(std::ostringstream& md, const StateData& core, const ClassDoc& d) {
    const ClassInfo& c = *d.info;
    md << "## " << c.fullName << "\n\n";
    if (c.base)
        md << "Base: `" << (c.base->fullName.empty() ? "(unregistered)" : c.base->fullName)
           << "` (its members are seen through this class too).\n\n";
    md << (c.lifetime == Lifetime::Weak ? "Engine object (see the top of the page).\n\n"
                                        : "Plain object: the Lua value owns it.\n\n");

    if (!d.functions.empty()) {
        md << "| Function | Lua form | Arguments | Returns | Description "
              "|\n|---|---|---|---|---|\n";
        for (const OverloadSet* set : d.functions) {
            const char* kind = set->kind() == FunctionKind::Method   ? "method"
                               : set->kind() == FunctionKind::Static ? "static"
                               : set->kind() == FunctionKind::Ctor   ? "constructor"
                                                                     : "metamethod";
            for (const auto& o : set->overloads())
                md << "| `" << set->name() << "` (" << kind << ") | `"
                   << escapeCell(callForm(core, c, *set, *o)) << "` | " << countsText(*set, *o)
                   << " | " << escapeCell(resultText(core, *o)) << " | "
                   << escapeCell(o->help.empty() ? helpOf(*set) : o->help) << " |\n";
        }
        md << "\n";
    }
    if (!d.properties.empty()) {
        bool described = std::any_of(d.properties.begin(), d.properties.end(),
                                     [](const Property& p) { return !p.help.empty(); });
        md << "| Property | Type | Access |"
           << (described ? " Description |\n|---|---|---|---|\n" : "\n|---|---|---|\n");
        for (const auto& p : d.properties) {
            const char* access = p.get && p.set ? "read-write" : p.get ? "read-only" : "write-only";
            md << "| `" << (p.isStatic ? c.fullName + "." : "obj.") << p.name << "` | "
               << escapeCell(typeName(core, p.type)) << " | " << (p.isStatic ? "static, " : "")
               << access << " |";
            if (described) md << " " << escapeCell(p.help) << " |";
            md << "\n";
        }
        md << "\n";
    }
    if (!d.constants.empty()) {
        md << "| Constant | Value |\n|---|---|\n";
        for (const auto& k : d.constants)
            md << "| `" << c.fullName << "." << k.name << "` | " << escapeCell(k.value) << " |\n";
        md << "\n";
    }
}

const char* kHeader =
    "<!-- Generated from the script host's binding table; do not edit. Regenerate with: ";

std::string luaTypeName(const StateData& core, const TypeDesc& t) {
    return typeName(core, t);
}

bool isIdentifier(const std::string& s) {
    static const char* reserved[] = {"and",   "break", "do",       "else",   "elseif", "end",
                                     "false", "for",   "function", "if",     "in",     "local",
                                     "nil",   "not",   "or",       "repeat", "return", "then",
                                     "true",  "until", "while"};
    if (s.empty() || !(std::isalpha((unsigned char)s[0]) || s[0] == '_')) return false;
    for (char ch : s)
        if (!(std::isalnum((unsigned char)ch) || ch == '_')) return false;
    return std::none_of(std::begin(reserved), std::end(reserved),
                        [&](const char* r) { return s == r; });
}

void writeAnnotations(std::ostringstream& lua, const StateData& core,
                      const std::vector<ClassDoc>& docs) {
    lua << "---@meta\n-- The shell's script API for the Lua language server. Generated from the "
           "script host's binding table; do not edit. Regenerate with: "
        << kReferenceCommand << "\n\n";
    lua << "---A byte array argument: a Lua string (its bytes as they are) or a byte-array "
           "object.\n---@alias bytes string|engine.Bytes\n\n";
    if (!core.findByName("engine.Bytes")) lua << "---@class engine.Bytes\n\n";

    std::vector<std::string> modules;
    for (const auto& d : docs) {
        std::string m = moduleOf(d.info->fullName);
        for (std::size_t dot = 0; !m.empty();) {
            dot = m.find('.', dot);
            std::string prefix = m.substr(0, dot);
            if (std::find(modules.begin(), modules.end(), prefix) == modules.end())
                modules.push_back(prefix);
            if (dot == std::string::npos) break;
            ++dot;
        }
    }
    for (const auto& m : modules) lua << m << " = " << m << " or {}\n";
    lua << "\n";

    for (const auto& d : docs) {
        const ClassInfo& c = *d.info;
        lua << "---@class " << c.fullName;
        if (c.base && !c.base->fullName.empty()) lua << " : " << c.base->fullName;
        lua << "\n";
        for (const auto& p : d.properties) {
            if (!isIdentifier(p.name)) continue;
            lua << "---@field " << p.name << " " << luaTypeName(core, p.type);
            const char* access = p.get && p.set ? "" : p.get ? " read-only" : " write-only";
            if (p.isStatic || *access || !p.help.empty()) {
                lua << " @" << (p.isStatic ? " static" : "") << access;
                if (!p.help.empty()) lua << (p.isStatic || *access ? ": " : " ") << p.help;
            }
            lua << "\n";
        }
        for (const auto& k : d.constants)
            if (isIdentifier(k.name))
                lua << "---@field " << k.name << " " << (k.type == "number" ? "number" : k.type)
                    << " @ constant " << k.value << "\n";
        lua << c.fullName << " = {}\n\n";

        for (const OverloadSet* set : d.functions) {
            if (set->kind() == FunctionKind::Meta || !isIdentifier(set->name())) continue;
            const auto& overloads = set->overloads();
            const Overload& first = *overloads.front();
            auto fnType = [&](const Overload& o) {
                std::string s = "fun(";
                if (set->kind() == FunctionKind::Method) s += "self: " + c.fullName;
                for (std::size_t i = 0; i < o.params.size(); ++i) {
                    if (i || set->kind() == FunctionKind::Method) s += ", ";
                    s += paramName(o.params[i], i) + (o.params[i].defaultValue ? "?" : "") + ": " +
                         paramType(core, o.params[i]);
                }
                s += ")";
                if (auto r = resultText(core, o); !r.empty()) s += ": " + r;
                return s;
            };
            if (auto h = helpOf(*set); !h.empty()) lua << "---" << h << "\n";
            for (std::size_t i = 0; i < first.params.size(); ++i) {
                const auto& p = first.params[i];
                lua << "---@param " << paramName(p, i) << (p.defaultValue ? "?" : "") << " "
                    << paramType(core, p);
                if (p.defaultValue) lua << " @ default " << *p.defaultValue;
                lua << "\n";
            }
            if (first.result.multiple) {
                for (const auto& part : first.result.parts)
                    lua << "---@return " << luaTypeName(core, part) << "\n";
            } else if (auto r = resultText(core, first); !r.empty()) {
                lua << "---@return " << r << "\n";
            }
            for (std::size_t i = 1; i < overloads.size(); ++i)
                lua << "---@overload " << fnType(*overloads[i]) << "\n";
            lua << "function " << c.fullName << (set->kind() == FunctionKind::Method ? ":" : ".")
                << set->name() << "(";
            for (std::size_t i = 0; i < first.params.size(); ++i)
                lua << (i ? ", " : "") << paramName(first.params[i], i);
            lua << ") end\n\n";
        }
    }
}

}  // namespace

std::map<std::string, std::string> scriptReference(lua_State* L) {
    const StateData& core = StateData::of(L);
    auto docs = gather(L);
    std::map<std::string, std::string> files;

    std::vector<std::string> modules;
    for (const auto& d : docs) {
        auto m = moduleOf(d.info->fullName);
        if (std::find(modules.begin(), modules.end(), m) == modules.end()) modules.push_back(m);
    }
    std::ostringstream index;
    index << kHeader << kReferenceCommand << " -->\n\n# Script API reference\n\n"
          << "What the shell's binding table gives the game's Lua scripts, module by module, in "
             "the order the table installs them. Instance members take the object first and are "
             "called with the colon form (`obj:name(...)`); static members, constants and `New` "
             "are reached through the class table. Arguments in brackets may be left out "
             "(trailing ones only) and then take the value shown. Every class has `__tostring`. "
             "A call with an argument count that fits no form raises \"invalid arguments to "
             "method: <class>.<name>\" (\"invalid arguments to ctor method: <class>.New\" for "
             "`New`). Numbers are converted to the parameter's type (integers truncated toward "
             "zero). `bytes` is a Lua string or a byte-array object (`engine.Bytes`); byte "
             "arrays handed to scripts are always byte-array objects.\n\n"
          << "For an editor: [`ambrel.lua`](ambrel.lua) is the same API as annotations for the "
             "Lua language server (add this folder to its `workspace.library`).\n\n";
    for (const auto& m : modules) {
        std::ostringstream md;
        std::string title = m.empty() ? "the global module" : "module `" + m + "`";
        md << kHeader << kReferenceCommand << " -->\n\n# Script API: " << title << "\n\n"
           << "[All modules](README.md)\n\n";
        if (std::any_of(docs.begin(), docs.end(), [&](const ClassDoc& d) {
                return moduleOf(d.info->fullName) == m && d.info->lifetime == Lifetime::Weak;
            }))
            md << "An engine object (a scene object or a component) is held weakly by scripts. "
                  "`==` (`__eq`) compares identity; a destroyed one equals nil through `__eq` "
                  "(`getmetatable(obj).__eq(obj, nil)`, since Lua asks `__eq` only between two "
                  "objects), and its members raise \"attempt to index <member> on a nil "
                  "value\".\n\n";
        int count = 0;
        std::string names;
        for (const auto& d : docs)
            if (moduleOf(d.info->fullName) == m) {
                writeClass(md, core, d);
                names += std::string(count++ ? ", " : "") + "`" + d.info->name + "`";
            }
        files[pageOf(m)] = md.str();
        index << "- [" << (m.empty() ? "global module" : m) << "](" << pageOf(m) << "): " << names
              << "\n";
    }
    files["README.md"] = index.str();
    std::ostringstream lua;
    writeAnnotations(lua, core, docs);
    files["ambrel.lua"] = lua.str();
    return files;
}

}  // namespace Ambrel
