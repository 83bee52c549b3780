#pragma once
// The binding toolkit: how a C++ class appears in scripts. One registration table per class,
// written beside the class (a wrap_*.cpp), installed once per Lua state:
//
//   void bindByteArray(lua_State* L) {
//       using namespace engine::lua;
//       Class<ByteArray>(L, "Korvane.socket.ByteArray")   // module path + class name
//           .ctor<>(help("An empty array."))              // ByteArray.New()
//           .method("writeInt", &ByteArray::writeInt, help("Writes a 32-bit integer.", {"value"}))
//           .method("loadBytes", &ByteArray::loadBytes, defaults(0),   // trailing default
//                   help("Loads data from startPosition on.", {"data", "startPosition"}))
//           .constant("MaxLength", 65535);
//   }
//   Class<UIButton>(L, "Korvane.ui.UIButton").base<UIImage>()   // a base registered earlier
//       .properties(uiButtonProperties())   // the component's declared properties (core/declare.h)
//       .staticMethod("Random", +[](int a, int b) { ... }, help(...))   // several: overloads
//       .staticMethod("Random", +[](float a, float b) { ... }, help(...));
//
// Every function carries its help: one line, and its parameters' names, a callback's with what
// it is called with ("done(texture: engine.Texture|nil)"); the script API reference is written
// from them. A component's properties are declared once, in a table the component registry
// reads too (core/declare.h); .property and .writeOnly remain for the plain classes.
//
// What scripts get: instance members with the colon form (obj:writeInt(5)), static members and
// New through the class table, a base class's members through the derived one, __tostring for
// every class, __eq for engine objects (a destroyed one equals nil). A call whose argument
// count fits no overload raises "invalid arguments to method: <class>.<name>" ("invalid
// arguments to ctor method: <class>.New" for New); a nil or destroyed receiver raises "attempt to
// index <member> on a nil value"; an exception thrown by the C++ side becomes a script error with
// its message. Lifetimes: plain objects (and value types) are owned by their Lua value and may be
// shared with C++ through std::shared_ptr; engine objects are weak (see bind/box.h). Under
// LuaJIT a plain class on a packet's hot path may keep the instances its scripts make in FFI
// memory instead, with its plain calls answered in Lua (bind/ffi_instances.h; ByteArray does).
// Conversions: bind/convert.h.
#include "engine/lua/bind/class.h"
#include "engine/lua/bind/convert.h"
#include "engine/lua/bind/function.h"
#include "engine/lua/bind/module.h"
#include "engine/lua/byte_object.h"
#include "engine/lua/script_function.h"
#include "engine/lua/value.h"
