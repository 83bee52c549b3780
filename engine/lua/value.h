#pragma once
// A script value as C++ sees it: the arguments of ScriptFunction::call and its results.
// Numbers from scripts are doubles (Kind::Number); asInt() truncates toward zero. A bound object
// keeps its object alive (owned kind) or reads as nil once destroyed (weak kind). Any other value
// of a script (a table, a coroutine, foreign userdata, an FFI value) is held by reference
// (Kind::Reference): it goes back into its state as the very same value, and the reference is
// given back like a dropped ScriptFunction's, after the frame once the last copy is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/bytes.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/script_function.h"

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

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i) : v_(std::int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(float f) : v_(double(f)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(std::vector<std::uint8_t> bytes) : v_(std::make_shared<Bytes>(std::move(bytes))) {}
    Value(ScriptFunction f) : v_(std::move(f)) {}
    Value(ObjectRef o) : v_(std::move(o)) {}

    // A bound object: an engine object by pointer (weak), a plain object by shared pointer.
    template <class T>
    static Value object(T* p);
    template <class T>
    static Value object(std::shared_ptr<T> p);

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Number; }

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
        if (const auto* i = std::get_if<std::int64_t>(&v_))
            lua_pushnumber(L, lua_Number(*i));
        else if (const auto* d = std::get_if<double>(&v_))
            lua_pushnumber(L, *d);
        else if (const auto* b = std::get_if<bool>(&v_))
            lua_pushboolean(L, *b);
        else
            pushOther(L);
    }

  private:
    // A registry reference of the state the value came from.
    struct Held {
        struct Anchor;
        std::shared_ptr<Anchor> anchor;
        const char* typeName = "";  // Lua's own static text
    };
    static void* castRef(const ObjectRef& o, const std::type_info& t);
    void pushOther(lua_State* L) const;

    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<Bytes>,
                 ObjectRef, ScriptFunction, Held>
        v_;
};

}  // namespace engine::lua
