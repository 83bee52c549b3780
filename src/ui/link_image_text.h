#pragma once
// Rich text with inline image places and links, always interpreted (there is no plain mode):
//   <quad name=NAME size=S width=W/>   an inline box the layout reserves; the widget records
//                                      where it lies (m_positionList) and draws nothing there
//   <a href=NAME u=0|1>TEXT</a>        a link, underlined in green when u=1
// A click reports the link's 1-based number through onLinkClick, or -1 when it hits no link.
//
// The output text, the links and the image places are worked out when the vertices are marked
// dirty; the boxes and the positions at the mesh rebuild that follows.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/pointer_event.h"
#include "engine/canvas/text.h"
#include "src/ui/int_event.h"
#include "src/ui/text_layout.h"

namespace Korvane::ui {

class LinkImageText : public engine::canvas::Text, public engine::canvas::PointerClickHandler {
  public:
    struct HrefInfo {
        int startIndex = 0;
        int endIndex = 0;
        std::string name;
        engine::Color32 color;
        bool hasUnderline = false;
        std::vector<engine::Rect> boxes;
    };

    LinkImageText();
    ~LinkImageText() override;

    // The base marking, then the output text, the links and the image places anew.
    void setVerticesDirty() override;

    const std::string& outputText() const { return m_OutputText; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
    const std::vector<int>& imagesVertexIndex() const { return m_ImagesVertexIndex; }
    // Bytes decoded to turn the last marking's matches into character positions: at most the
    // text's length for the links and the output's for the image tags, however many there are.
    std::size_t markingWork() const { return markingWork_; }

    // The image places of the last rebuild, in the widget's local space; scripts may replace it.
    std::vector<engine::Vector2> m_positionList;
    // Slots that scripts set and read; the widget uses neither.
    std::any funLoadSprite;
    int textHeight = 22;

    const std::shared_ptr<HrefClickEvent>& onLinkClick() const { return m_OnHrefClick; }
    void setOnLinkClick(std::shared_ptr<HrefClickEvent> e) { m_OnHrefClick = std::move(e); }

    float preferredWidth() override;
    float preferredHeight() override;

    void onPointerClick(engine::canvas::PointerEvent& e) override;
    void clickAt(engine::Vector2 local);

    static engine::Color HexToColor(std::string_view hexStr);

    std::string typeName() const override { return "LinkImageText"; }

  protected:
    // Takes the text, returns the text to lay out: each link replaced by its TEXT.
    virtual std::string GetOutputText(const std::string& outputText);
    void onPopulateMesh(engine::canvas::MeshBuilder& out) override;

  private:
    void UpdateQuadImage();

    std::string m_OutputText;
    std::vector<int> m_ImagesVertexIndex;
    std::vector<HrefInfo> m_HrefInfos;
    std::size_t markingWork_ = 0;
    std::shared_ptr<HrefClickEvent> m_OnHrefClick = std::make_shared<HrefClickEvent>();
    engine::canvas::UIVertex m_TempVerts[4];
};

}  // namespace Korvane::ui
