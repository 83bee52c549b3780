#include "engine/lua/value.h"

#include <cmath>
#include <stdexcept>

#include "engine/lua/bind/convert.h"
#include "engine/lua/core.h"

namespace engine::lua {

// Shared by the copies of one Value; the last one gives the reference back through the core,
// which may outlive the state (the reference then simply has nothing left to release).
struct Value::Held::Anchor {
    std::shared_ptr<Core> core;
    int ref = LUA_NOREF;
    ~Anchor() { core->drop(ref); }
};

namespace {
[[noreturn]] void wrongKind(const Value& v, const char* wanted) {
    throw std::invalid_argument(std::string("script value is ") + v.typeName() + ", not " + wanted);
}
}  // namespace

Value::Kind Value::kind() const {
    switch (v_.index()) {
        case 0:
            return Kind::Nil;
        case 1:
            return Kind::Boolean;
        case 2:
            return Kind::Integer;
        case 3:
            return Kind::Number;
        case 4:
            return Kind::String;
        case 5:
            return Kind::Bytes;
        case 6:
            return std::get<ObjectRef>(v_).alive() ? Kind::Object : Kind::Nil;
        case 7:
            return Kind::Function;
        default:
            return Kind::Reference;
    }
}

bool Value::asBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    wrongKind(*this, "a boolean");
}

std::int64_t Value::asInt() const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (auto* d = std::get_if<double>(&v_)) {
        double t = std::trunc(*d);
        const double hi = std::ldexp(1.0, 63);
        if (!(t >= -hi && t < hi))
            throw std::invalid_argument("script number out of integer range");
        return std::int64_t(t);
    }
    wrongKind(*this, "a number");
}

double Value::asNumber() const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) return double(*i);
    if (auto* d = std::get_if<double>(&v_)) return *d;
    wrongKind(*this, "a number");
}

const std::string& Value::asString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    wrongKind(*this, "a string");
}

const std::vector<std::uint8_t>& Value::asBytes() const {
    if (auto* b = std::get_if<std::shared_ptr<Bytes>>(&v_); b && *b) return (*b)->data();
    wrongKind(*this, "bytes");
}

const ScriptFunction& Value::asFunction() const {
    if (auto* f = std::get_if<ScriptFunction>(&v_)) return *f;
    wrongKind(*this, "a function");
}

const ObjectRef& Value::asObject() const {
    if (auto* o = std::get_if<ObjectRef>(&v_); o && o->alive()) return *o;
    wrongKind(*this, "an object");
}

std::string Value::typeName() const {
    switch (kind()) {
        case Kind::Nil:
            return "nil";
        case Kind::Boolean:
            return "boolean";
        case Kind::Integer:
        case Kind::Number:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Bytes:
            return "bytes";
        case Kind::Object:
            return "object";
        case Kind::Function:
            return "function";
        case Kind::Reference:
            return std::get<Held>(v_).typeName;
    }
    return "?";
}

void* Value::castRef(const ObjectRef& o, const std::type_info& t) {
    if (o.cls) {
        void* p = o.ptr;
        for (const ClassInfo* c = o.cls; c; c = c->base) {
            if (*c->type == t) return p;
            if (c->base) p = c->toBase(p);
        }
        return nullptr;
    }
    return o.type && *o.type == t ? o.ptr : nullptr;
}

Value Value::fromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            return Value(double(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return Value(std::string(s, len));
        }
        case LUA_TFUNCTION:
            return Value(ScriptFunction::fromStack(L, idx));
        case LUA_TUSERDATA:
        case kTypeCdata:
            if (auto bytes = bytesObjectAt(L, idx))
                return Value(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
            if (Box* b = toBox(L, idx)) {
                if (b->dead()) return {};
                cacheBox(L, idx, b);
                ObjectRef o;
                o.cls = b->cls;
                o.type = b->cls->type;
                o.ptr = b->ptr;
                o.owner = b->owner;
                o.life = b->life;
                return Value(std::move(o));
            }
            [[fallthrough]];
        default: {
            Core& core = Core::of(L);
            Value v;
            auto anchor = std::make_shared<Held::Anchor>();
            anchor->core = core.shared_from_this();
            lua_pushvalue(L, idx);
            anchor->ref = luaL_ref(L, LUA_REGISTRYINDEX);
            v.v_ = Held{std::move(anchor), lua_typename(L, lua_type(L, idx))};
            return v;
        }
    }
}

void Value::pushOther(lua_State* L) const {
    switch (v_.index()) {
        case 4: {
            auto& s = std::get<std::string>(v_);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 5: {
            pushBytes(L, std::get<std::shared_ptr<Bytes>>(v_)->data());
            break;
        }
        case 6: {
            auto& o = std::get<ObjectRef>(v_);
            if (!o.alive())
                lua_pushnil(L);
            else if (o.cls)
                pushBox(L, o.cls, o.ptr, o.owner, o.life);
            else
                o.pushFn(L, o);
            break;
        }
        case 7:
            std::get<ScriptFunction>(v_).push(L);
            break;
        case 8: {
            // Only into the state it came from, while that one is open.
            const auto& a = *std::get<Held>(v_).anchor;
            if (a.core->L && Core::of(L).L == a.core->L)
                lua_rawgeti(L, LUA_REGISTRYINDEX, a.ref);
            else
                lua_pushnil(L);
            break;
        }
        default:
            lua_pushnil(L);
            break;
    }
}

}  // namespace engine::lua
