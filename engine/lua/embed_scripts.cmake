# Writes OUT: a C++ table of every *.lua in ROOT/GROUP, by name.
#  GROUP runtime: the support scripts, as modules "runtime.<stem>" (embeddedScripts()), which a
#                 copy on the search list overrides;
#  GROUP bind:    the binding toolkit's own chunks, by stem (bindingScripts()), which nothing on
#                 the search list can replace;
#  with FUNC and NAMESPACE: a library's own chunks, by stem, as NAMESPACE::FUNC() (for loadChunk).
file(GLOB scripts ${ROOT}/${GROUP}/*.lua)
list(SORT scripts)
set(ns engine::lua)
if(FUNC)
  set(prefix "")
  set(func ${FUNC})
  set(ns ${NAMESPACE})
elseif(GROUP STREQUAL "runtime")
  set(prefix "runtime.")
  set(func embeddedScripts)
else()
  set(prefix "")
  set(func bindingScripts)
endif()
set(body "")
foreach(f ${scripts})
  file(READ ${f} text)
  get_filename_component(stem ${f} NAME_WE)
  string(APPEND body "    {\"${prefix}${stem}\", R\"lua_embed(${text})lua_embed\"},\n")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from ${GROUP}/*.lua: do not edit.\n#include \"engine/lua/search_list.h\"\n\nnamespace ${ns} {\nconst std::vector<engine::lua::EmbeddedScript>& ${func}() {\n    static const std::vector<engine::lua::EmbeddedScript> scripts = {\n${body}    };\n    return scripts;\n}\n}  // namespace ${ns}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
