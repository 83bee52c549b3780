/*
 * Makes the widgets known in two places: bindUI puts the classes and their events into a Lua
 * state, and registerUIComponents gives the component registry a name for each widget type.
 * Neither calls the other, so a new widget needs an entry in both to be scriptable and creatable
 * by name.
 */
#include "src/ui/wrap_ui.h"

#include "engine/core/registry.h"
#include "src/ui/link_image_text.h"
#include "src/ui/ui_button.h"
#include "src/ui/ui_hot_area.h"
#include "src/ui/ui_progress_bar.h"
#include "src/ui/ui_properties.h"
#include "src/ui/ui_scroll.h"
#include "src/ui/ui_text.h"
#include "src/ui/wrap_ui_classes.h"

namespace Korvane::ui {

void bindUI(lua_State* L) {
    using namespace wrap;
    bindUIData(L);
    bindUIButton(L);
    bindUIText(L);
    bindUIImage(L);
    bindUIScrollContent(L);
    bindUIScrollView(L);
    bindLinkClickEvent(L);
    bindUIProgressBar(L);
    bindUIHotArea(L);
    bindUIHotArea2(L);
    bindLinkImageText(L);
    bindHrefClickEvent(L);
    // Not a class of the widgets' own table: the argument-less event behind onSizeChange.
    bindEvent(L);
}

void registerUIComponents(engine::ComponentRegistry& registry) {
    // Only UIData here and LinkImageText below hand their property tables to the registry; the
    // other widgets are registered by name alone.
    registry.add<UIData>("UIData").fields(wrap::uiDataProperties());
    registry.add<UIButton>("UIButton");
    registry.add<UIText>("UIText");
    registry.add<UIImage>("UIImage");
    registry.add<UIScrollContent>("UIScrollContent");
    registry.add<UIScrollView>("UIScrollView");
    registry.add<UIProgressBar>("UIProgressBar");
    registry.add<UIHotArea>("UIHotArea");
    registry.add<UIHotArea2>("UIHotArea2");
    registry.add<LinkImageText>("LinkImageText").fields(wrap::linkImageTextProperties());
}

}  // namespace Korvane::ui
