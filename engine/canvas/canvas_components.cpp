#include "engine/canvas/canvas_components.h"

#include <nlohmann/json.hpp>

#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/layout_properties.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/padding_json.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"

namespace engine::canvas {

void registerCanvasComponents(ComponentRegistry& registry) {
    registerRectTransform(registry);
    registerCanvas(registry);
    registerLayout(registry);
    registry.add<Mask>("Mask");

    registry.add<EventSystem>("EventSystem")
        .field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .field("multiClickTime", &EventSystem::multiClickTime);
    // Content and viewport are named by their paths below the scroll view's object.
    registry.add<ScrollView>("ScrollView")
        .field("content", &ScrollView::contentPath_)
        .field("viewport", &ScrollView::viewportPath_)
        .field("horizontal", &ScrollView::horizontal)
        .field("vertical", &ScrollView::vertical)
        .field("movementType", &ScrollView::movementType)
        .field("elasticity", &ScrollView::elasticity)
        .field("inertia", &ScrollView::inertia)
        .field("decelerationRate", &ScrollView::decelerationRate)
        .field("scrollSensitivity", &ScrollView::scrollSensitivity);

    auto image = registry.add<Image>("Image");
    image.field<Color>("color", &Image::color_)
        .field<bool>("raycastTarget", &Image::raycastTarget_)
        .field("type", &Image::type_)
        .field("border", &Image::border_)
        .field("fillCenter", &Image::fillCenter_)
        .field("preserveAspect", &Image::preserveAspect_);

    auto text = registry.add<Text>("Text");
    text.field<Color>("color", &Text::color_)
        .field<bool>("raycastTarget", &Text::raycastTarget_)
        .field("text", &Text::text_)
        .field("font", &Text::fontName_)
        .field("fontSize", &Text::fontSize_)
        .field("fontStyle", &Text::fontStyle_)
        .field("lineSpacing", &Text::lineSpacing_)
        .field("richText", &Text::richText_)
        .field("alignment", &Text::alignment_)
        .field("horizontalOverflow", &Text::horizontal_)
        .field("verticalOverflow", &Text::vertical_)
        .field("bestFit", &Text::bestFit_)
        .field("bestFitMinSize", &Text::minSize_)
        .field("bestFitMaxSize", &Text::maxSize_);
}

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
