/*
 * Registers the canvas's component types under the names that files use, each with its table of
 * fields. The entry function hands the rectangle, canvas and layout types to their own register
 * functions and adds the others itself.
 */
#include "engine/canvas/canvas_components.h"

#include <nlohmann/json.hpp>

#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_properties.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/layout_properties.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/padding_json.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"

namespace engine::canvas {

// Image and Text chain two tables, the one for Graphic first and then their own, so what they
// share is declared once. Mask is registered without fields.
void registerCanvasComponents(ComponentRegistry& registry) {
    registerRectTransform(registry);
    registerCanvas(registry);
    registerLayout(registry);
    registry.add<Mask>("Mask");

    registry.add<EventSystem>("EventSystem").fields(CanvasProperties::eventSystem());
    registry.add<ScrollView>("ScrollView").fields(CanvasProperties::scrollView());
    registry.add<Image>("Image")
        .fields(CanvasProperties::graphic())
        .fields(CanvasProperties::image());
    registry.add<Text>("Text").fields(CanvasProperties::graphic()).fields(CanvasProperties::text());
}

// The horizontal and vertical groups share one table template, instantiated for each type, so a
// change to it affects both.
void registerLayout(ComponentRegistry& registry) {
    registry.add<LayoutElement>("LayoutElement").fields(layoutElementProperties());
    registry.add<HorizontalLayoutGroup>("HorizontalLayoutGroup")
        .fields(linearGroupProperties<HorizontalLayoutGroup>());
    registry.add<VerticalLayoutGroup>("VerticalLayoutGroup")
        .fields(linearGroupProperties<VerticalLayoutGroup>());
    registry.add<GridLayoutGroup>("GridLayoutGroup").fields(gridLayoutGroupProperties());
    registry.add<ContentSizeFitter>("ContentSizeFitter").fields(contentSizeFitterProperties());
}

}  // namespace engine::canvas
