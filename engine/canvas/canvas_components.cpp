#include "engine/canvas/canvas_components.h"

#include <nlohmann/json.hpp>

#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/text.h"

namespace engine::canvas {

NLOHMANN_JSON_SERIALIZE_ENUM(RenderMode, {{RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
                                          {RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ScaleMode, {{ScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                                         {ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ImageType,
                             {{ImageType::Simple, "Simple"}, {ImageType::Sliced, "Sliced"}})
NLOHMANN_JSON_SERIALIZE_ENUM(FitMode, {{FitMode::Unconstrained, "Unconstrained"},
                                       {FitMode::MinSize, "MinSize"},
                                       {FitMode::PreferredSize, "PreferredSize"}})
NLOHMANN_JSON_SERIALIZE_ENUM(GridCorner, {{GridCorner::UpperLeft, "UpperLeft"},
                                          {GridCorner::UpperRight, "UpperRight"},
                                          {GridCorner::LowerLeft, "LowerLeft"},
                                          {GridCorner::LowerRight, "LowerRight"}})
NLOHMANN_JSON_SERIALIZE_ENUM(GridAxis, {{GridAxis::Horizontal, "Horizontal"},
                                        {GridAxis::Vertical, "Vertical"}})
NLOHMANN_JSON_SERIALIZE_ENUM(GridConstraint,
                             {{GridConstraint::Flexible, "Flexible"},
                              {GridConstraint::FixedColumnCount, "FixedColumnCount"},
                              {GridConstraint::FixedRowCount, "FixedRowCount"}})

void to_json(nlohmann::json& j, const Padding& p) {
    j = {{"left", p.left}, {"right", p.right}, {"top", p.top}, {"bottom", p.bottom}};
}
void from_json(const nlohmann::json& j, Padding& p) {
    if (j.is_number_integer()) {
        p.left = p.right = p.top = p.bottom = j.get<int>();
        return;
    }
    if (!j.is_object()) throw std::invalid_argument("padding: expected {left, right, top, bottom}");
    p.left = j.value("left", p.left);
    p.right = j.value("right", p.right);
    p.top = j.value("top", p.top);
    p.bottom = j.value("bottom", p.bottom);
}

}  // namespace engine::canvas

namespace engine::text {
NLOHMANN_JSON_SERIALIZE_ENUM(FontStyle, {{FontStyle::Normal, "Normal"},
                                         {FontStyle::Bold, "Bold"},
                                         {FontStyle::Italic, "Italic"},
                                         {FontStyle::BoldAndItalic, "BoldAndItalic"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TextAnchor, {{TextAnchor::UpperLeft, "UpperLeft"},
                                          {TextAnchor::UpperCenter, "UpperCenter"},
                                          {TextAnchor::UpperRight, "UpperRight"},
                                          {TextAnchor::MiddleLeft, "MiddleLeft"},
                                          {TextAnchor::MiddleCenter, "MiddleCenter"},
                                          {TextAnchor::MiddleRight, "MiddleRight"},
                                          {TextAnchor::LowerLeft, "LowerLeft"},
                                          {TextAnchor::LowerCenter, "LowerCenter"},
                                          {TextAnchor::LowerRight, "LowerRight"}})
NLOHMANN_JSON_SERIALIZE_ENUM(HorizontalWrapMode, {{HorizontalWrapMode::Wrap, "Wrap"},
                                                  {HorizontalWrapMode::Overflow, "Overflow"}})
NLOHMANN_JSON_SERIALIZE_ENUM(VerticalWrapMode, {{VerticalWrapMode::Truncate, "Truncate"},
                                                {VerticalWrapMode::Overflow, "Overflow"}})
}  // namespace engine::text

namespace engine::canvas {

namespace {
template <class T>
void linearGroup(ComponentRegistry& registry, const std::string& name) {
    registry.add<T>(name)
        .template field<Padding>("padding", &T::padding)
        .template field<text::TextAnchor>("childAlignment", &T::childAlignment)
        .template field<float>("spacing", &T::spacing)
        .template field<bool>("childForceExpandWidth", &T::childForceExpandWidth)
        .template field<bool>("childForceExpandHeight", &T::childForceExpandHeight)
        .template field<bool>("childControlWidth", &T::childControlWidth)
        .template field<bool>("childControlHeight", &T::childControlHeight);
}
}  // namespace

void registerCanvasComponents(ComponentRegistry& registry) {
    registerRectTransform(registry);
    registerCanvas(registry);
    registerLayout(registry);
    registry.add<Mask>("Mask");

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
        .field("supportRichText", &Text::richText_)
        .field("alignment", &Text::alignment_)
        .field("horizontalOverflow", &Text::horizontal_)
        .field("verticalOverflow", &Text::vertical_)
        .field("resizeTextForBestFit", &Text::bestFit_)
        .field("resizeTextMinSize", &Text::minSize_)
        .field("resizeTextMaxSize", &Text::maxSize_);
}

void registerLayout(ComponentRegistry& registry) {
    registry.add<LayoutElement>("LayoutElement")
        .field("ignoreLayout", &LayoutElement::ignoreLayout)
        .field("minWidth", &LayoutElement::minWidth)
        .field("minHeight", &LayoutElement::minHeight)
        .field("preferredWidth", &LayoutElement::preferredWidth)
        .field("preferredHeight", &LayoutElement::preferredHeight)
        .field("flexibleWidth", &LayoutElement::flexibleWidth)
        .field("flexibleHeight", &LayoutElement::flexibleHeight)
        .field("layoutPriority", &LayoutElement::priority);
    linearGroup<HorizontalLayoutGroup>(registry, "HorizontalLayoutGroup");
    linearGroup<VerticalLayoutGroup>(registry, "VerticalLayoutGroup");
    registry.add<GridLayoutGroup>("GridLayoutGroup")
        .field<Padding>("padding", &GridLayoutGroup::padding)
        .field<text::TextAnchor>("childAlignment", &GridLayoutGroup::childAlignment)
        .field("cellSize", &GridLayoutGroup::cellSize)
        .field("spacing", &GridLayoutGroup::spacing)
        .field("startCorner", &GridLayoutGroup::startCorner)
        .field("startAxis", &GridLayoutGroup::startAxis)
        .field("constraint", &GridLayoutGroup::constraint)
        .field("constraintCount", &GridLayoutGroup::constraintCount);
    registry.add<ContentSizeFitter>("ContentSizeFitter")
        .field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine::canvas
