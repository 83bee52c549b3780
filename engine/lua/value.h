#pragma once
// A script value as C++ sees it: the arguments of ScriptFunction::call and its results.
// Numbers from scripts are doubles (Kind::Number); asInt() truncates toward zero. A bound object
// keeps its object alive (owned kind) or reads as nil once destroyed (weak kind). Any other value
// of a script (a table, a coroutine, foreign userdata, an FFI value) is held by reference
// (Kind::Reference): it goes back into its state as the very same value, and the reference is
// given back like a dropped ScriptFunction's, after the frame once the last copy is gone.
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/byte_object.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/script_function.h"
#include "engine/lua/stack_view.h"

namespace engine::lua {

struct ClassInfo;

// A bound object held by a Value.
struct ObjectRef {
    const ClassInfo* cls = nullptr;        // known for objects that came from a script
    const std::type_info* type = nullptr;  // the static C++ type, for objects made in C++
    void* ptr = nullptr;
    std::shared_ptr<void> owner;
    std::shared_ptr<const Liveness> life;
    void (*pushFn)(lua_State*, const ObjectRef&) = nullptr;

    bool alive() const { return ptr && !(life && !life->alive); }
};

class Value {
  public:
    enum class Kind { Nil, Boolean, Integer, Number, String, Bytes, Object, Function, Reference };

    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : tag_(Tag::Boolean) { s_.b = b; }
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i)
    noexcept : tag_(Tag::Integer) { s_.i = std::int64_t(i); }
    Value(double d) noexcept : tag_(Tag::Number) { s_.d = d; }
    Value(float f) noexcept : tag_(Tag::Number) { s_.d = double(f); }
    Value(const char* s) : Value(std::string(s)) {}
    Value(std::string s) : tag_(Tag::String) { new (&str_) std::string(std::move(s)); }
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(std::vector<std::uint8_t> bytes) : tag_(Tag::Bytes) {
        new (&bytes_) std::shared_ptr<Bytes>(std::make_shared<Bytes>(std::move(bytes)));
    }
    Value(ScriptFunction f) : tag_(Tag::Function) { new (&fn_) ScriptFunction(std::move(f)); }
    Value(ObjectRef o) : tag_(Tag::Object) { new (&obj_) ObjectRef(std::move(o)); }

    // Numbers and booleans are copied as they are; only the other kinds go out of line.
    Value(const Value& o) : tag_(o.tag_) {
        if (o.scalar())
            s_ = o.s_;
        else
            copyFrom(o);
    }
    Value(Value&& o) noexcept : tag_(o.tag_) {
        if (o.scalar())
            s_ = o.s_;
        else
            moveFrom(std::move(o));
    }
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept;
    ~Value() {
        if (!scalar()) destroy();
    }

    // A bound object: an engine object by pointer (weak), a plain object by shared pointer.
    template <class T>
    static Value object(T* p);
    template <class T>
    static Value object(std::shared_ptr<T> p);

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNumber() const { return tag_ == Tag::Integer || tag_ == Tag::Number; }

    // Conversions throw std::invalid_argument for a value of another kind.
    bool asBool() const;
    std::int64_t asInt() const;
    double asNumber() const;
    const std::string& asString() const;
    const std::vector<std::uint8_t>& asBytes() const;
    const ScriptFunction& asFunction() const;
    const ObjectRef& asObject() const;
    // The object as T*, or nullptr when this is not a live object of T (or of a class derived
    // from T, for objects that came from a script).
    template <class T>
    T* as() const;

    // "nil", "boolean", "number", "string", "bytes", "object", "function" or, for a value held
    // by reference, Lua's type name ("table", "thread", ...).
    std::string typeName() const;

    // --- used by the binding
    static Value fromStack(lua_State* L, int idx);
    // Numbers and booleans inline: the common arguments of a call.
    void push(lua_State* L) const {
        if (tag_ == Tag::Integer) [[likely]] {
            // The same number, made by the interpreter (which skips the NaN check of a double).
            if constexpr (sizeof(lua_Integer) >= sizeof(std::int64_t))
                lua_pushinteger(L, lua_Integer(s_.i));
            else
                lua_pushnumber(L, lua_Number(s_.i));
        } else if (tag_ == Tag::Number) [[likely]]
            lua_pushnumber(L, s_.d);
        else if (tag_ == Tag::Boolean)
            lua_pushboolean(L, s_.b);
        else if (tag_ == Tag::Nil)
            lua_pushnil(L);
        else
            pushOther(L);
    }

    // A number's slot bits as the interpreter would push it, for a push in place (integers
    // only where stack::integersAsNumbers()); false for any other value and for a NaN.
    bool numberBits(std::uint64_t& bits, bool integersAsNumbers) const {
        if (tag_ == Tag::Integer) [[likely]] {
            bits = std::bit_cast<std::uint64_t>(double(s_.i));
            return integersAsNumbers;
        }
        if (tag_ == Tag::Number && s_.d == s_.d) [[likely]] {
            bits = std::bit_cast<std::uint64_t>(s_.d);
            return true;
        }
        return false;
    }

  private:
    // A registry reference of the state the value came from.
    struct Held {
        struct Anchor;
        std::shared_ptr<Anchor> anchor;
        const char* typeName = "";  // Lua's own static text
    };
    // The kinds up to Number own nothing.
    enum class Tag : std::uint8_t {
        Nil,
        Boolean,
        Integer,
        Number,
        String,
        Bytes,
        Object,
        Function,
        Held
    };
    union Scalar {
        bool b;
        std::int64_t i;
        double d;
    };

    bool scalar() const { return tag_ <= Tag::Number; }
    const ObjectRef* objectRef() const { return tag_ == Tag::Object ? &obj_ : nullptr; }
    void copyFrom(const Value& o);
    void moveFrom(Value&& o) noexcept;
    void destroy() noexcept;
    static void* castRef(const ObjectRef& o, const std::type_info& t);
    void pushOther(lua_State* L) const;

    Tag tag_ = Tag::Nil;
    union {
        Scalar s_{};
        std::string str_;
        std::shared_ptr<Bytes> bytes_;
        ObjectRef obj_;
        ScriptFunction fn_;
        Held held_;
    };
};

// Numbers go in place into the room the call made; making any other value may run the
// collector, which may shrink the stack (keepRoom).
inline void ScriptFunction::pushArgs(const Call& c, std::span<const Value> args) {
    try {
        if (!stack::inPlace()) [[unlikely]] {
            for (auto& a : args) a.push(c.L);
            return;
        }
        // Read once: the stores onto the stack could alias it, as far as the compiler knows.
        const bool integersAsNumbers = stack::integersAsNumbers();
        for (auto a = args.begin(); a != args.end(); ++a) {
            std::uint64_t bits;
            if (a->numberBits(bits, integersAsNumbers)) [[likely]] {
                stack::pushSlot(c.L, bits);
                continue;
            }
            a->push(c.L);
            keepRoom(c.L, int(args.end() - a) - 1);
        }
    } catch (...) {
        lua_settop(c.L, c.base);
        throw;
    }
}

inline std::vector<Value> ScriptFunction::callWith(std::span<const Value> args) const {
    const int nargs = int(args.size());
    const Call c = prepare(nargs);
    pushArgs(c, args);
    run(c, nargs, LUA_MULTRET);
    return results(c);
}

// In the caller, where the kinds of the listed values are known: the push of each is decided
// there, and the list's own destruction with it.
inline std::vector<Value> ScriptFunction::call(std::initializer_list<Value> args) const {
    return callWith(std::span<const Value>(args.begin(), args.size()));
}
inline std::vector<Value> ScriptFunction::call() const {
    return call(std::span<const Value>{});
}

}  // namespace engine::lua
