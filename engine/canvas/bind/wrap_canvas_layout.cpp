/*
 * Makes the layout components scriptable from Lua: the element, the horizontal, vertical and grid
 * groups and the size fitter, along with constant tables for their enumerations. The properties
 * read and write the C++ fields directly, so a script's change is an ordinary field write with no
 * further step here. The horizontal and vertical groups go through one shared template and so
 * offer the same members.
 */
#include "engine/canvas/bind/wrap_canvas_internal.h"
#include "engine/canvas/layout.h"
#include "engine/lua/bind.h"

namespace engine::canvas::detail {
namespace {

using lua::Class;

// G has to offer every member named below, with the same types; a member that only one of the two
// groups has can't be bound here. Both callers differ only in G and the Lua class name.
template <class G>
void linearGroup(lua_State* L, const std::string& name) {
    // The "template" keyword in the chain is required because Class<G> depends on G; without it
    // the compiler would read the "<" of base<Component> as less-than.
    Class<G>(L, name)
        .template base<Component>()
        .property("spacing", &G::spacing)
        .property("childForceExpandWidth", &G::childForceExpandWidth)
        .property("childForceExpandHeight", &G::childForceExpandHeight)
        .property("childControlWidth", &G::childControlWidth)
        .property("childControlHeight", &G::childControlHeight)
        .property(
            "childAlignment", [](const G& g) { return g.childAlignment; },
            [](G& g, text::Alignment a) { g.childAlignment = a; })
        .method("SetPadding", [](G& g, int left, int right, int top, int bottom) {
            // All four sides are replaced at once, and the values fill the padding by position:
            // SetPadding(4, 6, 8, 10) gives left 4, right 6, top 8, bottom 10. Padding has no
            // property of its own here, so these bindings set it but don't read it back.
            g.padding = {left, right, top, bottom};
        });
}

}  // namespace

void bindLayoutClasses(lua_State* L) {
    Class<LayoutElement>(L, "engine.LayoutElement")
        .base<Component>()
        .property("ignoreLayout", &LayoutElement::ignoreLayout)
        .property("minWidth", &LayoutElement::minWidth)
        .property("minHeight", &LayoutElement::minHeight)
        .property("preferredWidth", &LayoutElement::preferredWidth)
        .property("preferredHeight", &LayoutElement::preferredHeight)
        .property("flexibleWidth", &LayoutElement::flexibleWidth)
        .property("flexibleHeight", &LayoutElement::flexibleHeight)
        .property("layoutPriority", &LayoutElement::priority);
    linearGroup<HorizontalLayoutGroup>(L, "engine.HorizontalLayoutGroup");
    linearGroup<VerticalLayoutGroup>(L, "engine.VerticalLayoutGroup");
    Class<GridLayoutGroup>(L, "engine.GridLayoutGroup")
        .base<Component>()
        .property("cellSize", &GridLayoutGroup::cellSize)
        .property("spacing", &GridLayoutGroup::spacing)
        .property(
            "startCorner", [](const GridLayoutGroup& g) { return g.startCorner; },
            [](GridLayoutGroup& g, GridCorner c) { g.startCorner = c; })
        .property(
            "startAxis", [](const GridLayoutGroup& g) { return g.startAxis; },
            [](GridLayoutGroup& g, GridAxis a) { g.startAxis = a; })
        .property(
            "constraint", [](const GridLayoutGroup& g) { return g.constraint; },
            [](GridLayoutGroup& g, GridConstraint c) { g.constraint = c; })
        .property("constraintCount", &GridLayoutGroup::constraintCount)
        .property(
            "childAlignment", [](const GridLayoutGroup& g) { return g.childAlignment; },
            [](GridLayoutGroup& g, text::Alignment a) { g.childAlignment = a; })
        .method("SetPadding", [](GridLayoutGroup& g, int left, int right, int top, int bottom) {
            g.padding = {left, right, top, bottom};
        });
    Class<ContentSizeFitter>(L, "engine.ContentSizeFitter")
        .base<Component>()
        .property(
            "horizontalFit", [](const ContentSizeFitter& f) { return f.horizontalFit; },
            [](ContentSizeFitter& f, FitMode m) { f.horizontalFit = m; })
        .property(
            "verticalFit", [](const ContentSizeFitter& f) { return f.verticalFit; },
            [](ContentSizeFitter& f, FitMode m) { f.verticalFit = m; });

    // The FitMode constants are cast from the enumerators and follow them if they are renumbered.
    // The three tables after this one write their numbers out, so a change to the values of
    // GridCorner, GridAxis or GridConstraint has to be repeated there by hand.
    lua::Module fit(L, "engine.FitMode");
    fit.constant("Unconstrained", int(FitMode::Unconstrained))
        .constant("MinSize", int(FitMode::MinSize))
        .constant("PreferredSize", int(FitMode::PreferredSize));
    lua::Module corner(L, "engine.GridCorner");
    corner.constant("TopLeft", 0)
        .constant("TopRight", 1)
        .constant("BottomLeft", 2)
        .constant("BottomRight", 3);
    lua::Module axis(L, "engine.GridAxis");
    axis.constant("Horizontal", 0).constant("Vertical", 1);
    lua::Module constraint(L, "engine.GridConstraint");
    constraint.constant("Flexible", 0).constant("FixedColumnCount", 1).constant("FixedRowCount", 2);
}

}  // namespace engine::canvas::detail
