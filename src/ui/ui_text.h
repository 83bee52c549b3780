#pragma once
// The text widget of the game's screens. In plain mode it is the canvas's text widget and lets
// the pointer through. In link mode (IsLinkText) its text may carry links,
//   <a href=NAME><color=COLOUR>TEXT</color></a>
// each drawn in its colour with an underline of that colour; a click on a link raises
// onLinkClick with the link's 1-based number among the text's links.
//
// Links are found by vertex index: the layout gives four vertices per character of the laid-out
// string (markup included) in string order, so a link's displayed part spans the vertices
// 4 * its first character to 4 * its end - 1.
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/pointer_event.h"
#include "engine/canvas/text.h"
#include "src/ui/int_event.h"
#include "src/ui/text_layout.h"

namespace Korvane::ui {

class UIText : public engine::canvas::Text, public engine::canvas::PointerClickHandler {
  public:
    struct LinkInfo {
        int startIndex = 0;
        int endIndex = 0;
        std::string name;
        engine::Color color;
        std::vector<engine::Rect> boxes;
    };

    UIText();
    ~UIText() override;

    bool IsLinkText() const { return _isLinkText; }
    void SetIsLinkText(bool value);
    const std::shared_ptr<LinkClickEvent>& onLinkClick() const { return _onLinkClick; }
    void setOnLinkClick(std::shared_ptr<LinkClickEvent> e) { _onLinkClick = std::move(e); }

    // Parses the current text, replaces the link records (with empty boxes) and returns the text
    // to lay out: the link tags removed, their colour tags kept.
    std::string GetOutputText();
    const std::vector<LinkInfo>& linkInfos() const { return _linkInfos; }

    // Measured on the text with every link removed whole, at the pixel-adjusted width.
    float preferredWidth() override;
    float preferredHeight() override;

    void onPointerClick(engine::canvas::PointerEvent& e) override;
    // The hit test of a click at a point of the widget's rectangle.
    void clickAt(engine::Vector2 local);

    // Opaque white for null; a value that cannot be parsed also gives opaque white, so the
    // rebuild goes on with a visible underline.
    static engine::Color HexToColor(const char* hexStr);
    static engine::Color HexToColor(std::string_view hexStr);

    std::string typeName() const override { return "UIText"; }

  protected:
    void awake() override;
    void onPopulateMesh(engine::canvas::MeshBuilder& out) override;

  private:
    void CalcBoundsInfo(const std::vector<engine::Vector2>& _listVertsPos,
                        engine::canvas::MeshBuilder& toFill, const layout::Settings& settings);
    // The text with every link removed whole, kept for the text it was made from: the layout
    // asks for the preferred sizes every frame.
    const std::string& withoutLinks();

    bool _isLinkText = false;
    std::vector<LinkInfo> _linkInfos;
    std::shared_ptr<LinkClickEvent> _onLinkClick = std::make_shared<LinkClickEvent>();
    engine::canvas::UIVertex m_TempVerts[4];
    std::vector<engine::Vector2> positions_;
    std::string withoutLinks_;
    std::uint64_t withoutLinksOf_ = 0;
};

}  // namespace Korvane::ui
