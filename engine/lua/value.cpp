/*
 * Implements the parts of a script value that own something or need checking: its lifetime, its
 * typed readers and its passage to and from the Lua stack. tag_ says which member of the union is
 * alive, and copying, moving and destroying must keep the two in step. fromStack copies strings
 * and bytes, wraps functions and bound objects, and anchors what remains in the registry;
 * pushOther turns these back into Lua values. The inline code in value.h handles booleans and
 * numbers itself and comes here for the other kinds.
 */
#include "engine/lua/value.h"

#include <cmath>
#include <stdexcept>

#include "engine/lua/bind/convert.h"
#include "engine/lua/state_data.h"

namespace engine::lua {

// Shared by the copies of one Value; the last one gives the reference back through the StateData,
// which may outlive the state (the reference then simply has nothing left to release).
struct Value::Held::Anchor {
    // Must be set before an anchor dies, since the destructor calls through it unchecked.
    std::shared_ptr<StateData> stateData;
    int ref = LUA_NOREF;
    ~Anchor() { stateData->drop(ref); }
};

namespace {
[[noreturn]] void wrongKind(const Value& v, const char* wanted) {
    // typeName() goes by kind(), so a destroyed object is reported as nil: "script value is nil,
    // not an object".
    throw std::invalid_argument(std::string("script value is ") + v.typeName() + ", not " + wanted);
}
}  // namespace

// Builds the member in raw union storage, so this must hold no live member when it is called. The
// caller sets tag_; here only the source's tag is read.
void Value::copyFrom(const Value& o) {
    switch (o.tag_) {
        case Tag::String:
            new (&str_) std::string(o.str_);
            break;
        case Tag::Bytes:
            // Only the pointer is copied: copies of a bytes value share one buffer.
            new (&bytes_) std::shared_ptr<Bytes>(o.bytes_);
            break;
        case Tag::Object:
            new (&obj_) ObjectRef(o.obj_);
            break;
        case Tag::Function:
            new (&fn_) ScriptFunction(o.fn_);
            break;
        case Tag::Held:
            new (&held_) Held(o.held_);
            break;
        default:
            s_ = o.s_;
            break;
    }
}

// The source keeps its tag and an emptied member, which its own destructor still has to end. A
// moved-from bytes value therefore holds a null pointer, which asBytes checks for.
void Value::moveFrom(Value&& o) noexcept {
    switch (o.tag_) {
        case Tag::String:
            new (&str_) std::string(std::move(o.str_));
            break;
        case Tag::Bytes:
            new (&bytes_) std::shared_ptr<Bytes>(std::move(o.bytes_));
            break;
        case Tag::Object:
            new (&obj_) ObjectRef(std::move(o.obj_));
            break;
        case Tag::Function:
            new (&fn_) ScriptFunction(std::move(o.fn_));
            break;
        case Tag::Held:
            new (&held_) Held(std::move(o.held_));
            break;
        default:
            s_ = o.s_;
            break;
    }
}

void Value::destroy() noexcept {
    switch (tag_) {
        case Tag::String:
            str_.~basic_string();
            break;
        case Tag::Bytes:
            bytes_.~shared_ptr();
            break;
        case Tag::Object:
            obj_.~ObjectRef();
            break;
        case Tag::Function:
            fn_.~ScriptFunction();
            break;
        case Tag::Held:
            held_.~Held();
            break;
        default:
            break;
    }
    // Without this, a later destructor run would end the same member a second time.
    tag_ = Tag::Nil;
}

Value& Value::operator=(const Value& o) {
    if (this == &o) return *this;
    // A copy first: o may live inside what this value holds.
    Value copy(o);
    // Copying may throw, but by then the old value is untouched; the move that replaces it cannot
    // throw.
    return *this = std::move(copy);
}

Value& Value::operator=(Value&& o) noexcept {
    if (this == &o) return *this;
    // The old member has to be ended while tag_ still names it; after that the storage can be
    // reused under the new tag.
    if (!scalar()) destroy();
    tag_ = o.tag_;
    if (o.scalar())
        s_ = o.s_;
    else
        moveFrom(std::move(o));
    return *this;
}

Value::Kind Value::kind() const {
    switch (tag_) {
        case Tag::Nil:
            return Kind::Nil;
        case Tag::Boolean:
            return Kind::Boolean;
        case Tag::Integer:
            return Kind::Integer;
        case Tag::Number:
            return Kind::Number;
        case Tag::String:
            return Kind::String;
        case Tag::Bytes:
            return Kind::Bytes;
        case Tag::Object:
            // The tag stays Object after the object is destroyed, so liveness is asked on each
            // call and isNil() can turn true without an assignment.
            return obj_.alive() ? Kind::Object : Kind::Nil;
        case Tag::Function:
            return Kind::Function;
        case Tag::Held:
            return Kind::Reference;
    }
    return Kind::Nil;
}

bool Value::asBool() const {
    if (tag_ == Tag::Boolean) return s_.b;
    wrongKind(*this, "a boolean");
}

std::int64_t Value::asInt() const {
    if (tag_ == Tag::Integer) return s_.i;
    if (tag_ == Tag::Number) {
        // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
        double t = std::trunc(s_.d);
        const double hi = std::ldexp(1.0, 63);
        // The upper bound is exclusive because 2^63 is exact as a double while the largest int64
        // is not. Written as a negated test, it also refuses NaN, for which both comparisons are
        // false.
        if (!(t >= -hi && t < hi))
            throw std::invalid_argument("script number out of integer range");
        return std::int64_t(t);
    }
    wrongKind(*this, "a number");
}

double Value::asNumber() const {
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (tag_ == Tag::Integer) return double(s_.i);
    if (tag_ == Tag::Number) return s_.d;
    wrongKind(*this, "a number");
}

const std::string& Value::asString() const {
    if (tag_ == Tag::String) return str_;
    wrongKind(*this, "a string");
}

const std::vector<std::uint8_t>& Value::asBytes() const {
    if (tag_ == Tag::Bytes && bytes_) return bytes_->data();
    wrongKind(*this, "bytes");
}

const ScriptFunction& Value::asFunction() const {
    if (tag_ == Tag::Function) return fn_;
    wrongKind(*this, "a function");
}

const ObjectRef& Value::asObject() const {
    if (tag_ == Tag::Object && obj_.alive()) return obj_;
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
            return held_.typeName;
    }
    return "?";
}

// Walks from the object's own class up through its bases and converts the pointer at each step, as
// a base part may lie at another address. For C derived from B derived from A, a request for A
// compares C, B and A and applies toBase twice. Objects made in C++ have no cls and match their
// exact static type only.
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
            // The length is taken from Lua so that zero bytes inside the string survive.
            const char* s = lua_tolstring(L, idx, &len);
            return Value(std::string(s, len));
        }
        case LUA_TFUNCTION:
            return Value(ScriptFunction::fromStack(L, idx));
        case LUA_TUSERDATA:
        case kTypeCdata:
            // Byte arrays are tried first, then boxes of bound objects; anything else falls
            // through to be held by reference. The bytes are copied, so later changes by the
            // script do not show in the Value.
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
            StateData& stateData = StateData::of(L);
            // v stays Nil until its Held is built, and the tag is set last: if something throws
            // earlier, its destructor finds nothing to end.
            Value v;
            auto anchor = std::make_shared<Held::Anchor>();
            anchor->stateData = stateData.shared_from_this();
            lua_pushvalue(L, idx);
            // luaL_ref pops the copy again, so a relative idx still names the same value when its
            // type is read next.
            anchor->ref = luaL_ref(L, LUA_REGISTRYINDEX);
            new (&v.held_) Held{std::move(anchor), lua_typename(L, lua_type(L, idx))};
            v.tag_ = Tag::Held;
            return v;
        }
    }
}

void Value::pushOther(lua_State* L) const {
    switch (tag_) {
        case Tag::String:
            lua_pushlstring(L, str_.data(), str_.size());
            break;
        case Tag::Bytes:
            pushBytes(L, bytes_->data());
            break;
        case Tag::Object:
            // A destroyed object becomes nil. One that came from a script is pushed by its class;
            // one made in C++ has no cls and relies on its pushFn.
            if (!obj_.alive())
                lua_pushnil(L);
            else if (obj_.cls)
                pushBox(L, obj_.cls, obj_.ptr, obj_.owner, obj_.life);
            else
                obj_.pushFn(L, obj_);
            break;
        case Tag::Function:
            fn_.push(L);
            break;
        case Tag::Held: {
            // Only into the state it came from, while that one is open.
            const auto& a = *held_.anchor;
            // A reference is a plain number that would name some other value in another state's
            // registry. The main threads are compared, not L itself, because L may be a coroutine.
            if (a.stateData->L && StateData::of(L).L == a.stateData->L)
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
