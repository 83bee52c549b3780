/*
 * Gives scripts the layout components and the enumerations their properties use. Properties come
 * from the shared layout tables, while the three layout groups also get a SetPadding method from
 * one template, since padding is set there as four numbers at once.
 */
#include "engine/canvas/bind/wrap_canvas_internal.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/layout_properties.h"
#include "engine/lua/bind.h"

namespace engine::canvas::detail {
namespace {

using lua::Class;

// G is deduced from the class binding, so one body serves all three groups. It returns the
// binding, as the other chained calls do.
template <class G>
Class<G>& setPadding(Class<G>& c) {
    return c.method(
        "SetPadding",
        [](G& g, int left, int right, int top, int bottom) {
            // Replaces all four sides together; the order of the braces must match the order of
            // padding's members.
            g.padding = {left, right, top, bottom};
        },
        lua::help("Sets the room left inside the edges.", {"left", "right", "top", "bottom"}));
}

}  // namespace

void bindLayoutClasses(lua_State* L) {
    Class<LayoutElement>(L, "engine.LayoutElement")
        .base<Component>()
        .properties(layoutElementProperties());
    Class<HorizontalLayoutGroup> h(L, "engine.HorizontalLayoutGroup");
    setPadding(h.base<Component>().properties(linearGroupProperties<HorizontalLayoutGroup>()));
    Class<VerticalLayoutGroup> v(L, "engine.VerticalLayoutGroup");
    setPadding(v.base<Component>().properties(linearGroupProperties<VerticalLayoutGroup>()));
    Class<GridLayoutGroup> g(L, "engine.GridLayoutGroup");
    setPadding(g.base<Component>().properties(gridLayoutGroupProperties()));
    Class<ContentSizeFitter>(L, "engine.ContentSizeFitter")
        .base<Component>()
        .properties(contentSizeFitterProperties());

    lua::Module(L, "engine")
        .enumeration<FitMode>()
        .enumeration<GridCorner>()
        .enumeration<GridAxis>()
        .enumeration<GridConstraint>();
}

}  // namespace engine::canvas::detail
