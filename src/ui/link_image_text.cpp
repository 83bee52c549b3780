/*
 * Turns link and image markup into laid-out text, underlines and clickable boxes, in two stages.
 * Marking the vertices dirty strips the link tags into m_OutputText and notes links and image tags
 * as vertex indices, four to a character. The mesh rebuild lays out that text and turns the
 * indices into boxes and positions. Clicks test the boxes of the last rebuild, so between a
 * marking and its rebuild the links have none and a click reports -1.
 */
#include "src/ui/link_image_text.h"

#include "engine/canvas/canvas.h"
#include "engine/text/utf8.h"
#include "src/ui/link_markup.h"
#include "src/ui/pattern.h"

namespace Korvane::ui {
namespace {

namespace utf8 = engine::text::utf8;

const Pattern& imageRegex() {
    // Size and width take forms such as 20, .5 or 50%; UpdateQuadImage reads only where the whole
    // match starts.
    static const Pattern p("<quad name=(.+?) size=(\\d*\\.?\\d+%?) width=(\\d*\\.?\\d+%?)/>");
    return p;
}

const Pattern& hrefRegex() {
    // Group 1 is the name, which ends at white space or ">", group 2 the underline flag and group
    // 3 the shown text, which stops at the first closing tag.
    static const Pattern p("<a href=([^>\\n\\s]+) u=([01])>(.*?)(</a>)");
    return p;
}

// One builder for every instance: the output text is built on the main thread only.
std::string& textBuilder() {
    static std::string s_TextBuilder;
    return s_TextBuilder;
}

// Holds the flag up for a scope and lowers it on every way out, exceptions included. It sets false
// rather than the earlier value, so two guards on one flag must not nest.
struct Deafen {
    bool& flag;
    explicit Deafen(bool& f) : flag(f) { flag = true; }
    ~Deafen() { flag = false; }
};

}  // namespace

LinkImageText::LinkImageText() = default;
LinkImageText::~LinkImageText() = default;

engine::Color LinkImageText::HexToColor(std::string_view hexStr) {
    return parseHexColor(hexStr).value_or(engine::Color{1, 1, 1, 1});
}

void LinkImageText::setVerticesDirty() {
    Text::setVerticesDirty();
    // Zeroed before the two steps below, since both add to it.
    markingWork_ = 0;
    m_OutputText = GetOutputText(text());
    // Must follow GetOutputText: the image tags are searched in the output text, where the link
    // tags are gone.
    UpdateQuadImage();
}

void LinkImageText::UpdateQuadImage() {
    m_ImagesVertexIndex.clear();
    CharacterCursor chars(m_OutputText);
    imageRegex().forEach(m_OutputText, [&](const std::vector<Group>& g) {
        // The last of the four vertices of the tag's "<": at character 5 this is 23, and 23 - 3 =
        // 20 is the first.
        m_ImagesVertexIndex.push_back(int(4 * chars.at(g[0].start) + 3));
    });
    markingWork_ += chars.walked();
}

std::string LinkImageText::GetOutputText(const std::string& outputText) {
    std::string& sb = textBuilder();
    sb.clear();
    m_HrefInfos.clear();
    static const engine::Color32 green = engine::toColor32(HexToColor("#01b853"));
    std::size_t cursor = 0, chars = 0;
    hrefRegex().forEach(outputText, [&](const std::vector<Group>& g) {
        const std::string_view before(outputText.data() + cursor, g[0].start - cursor);
        sb += before;
        chars += utf8::length(before);
        const std::string_view shown = g[3].in(outputText);
        const std::size_t shownChars = utf8::length(shown);
        // The output is counted piece by piece as it grows, each piece once.
        markingWork_ += before.size() + shown.size();
        HrefInfo info;
        // With "Hi " before a link showing "you", chars is 3, so the link runs from vertex 12 to
        // 23, its last vertex included.
        info.startIndex = int(chars * 4);
        info.endIndex = int((chars + shownChars) * 4) - 1;
        info.name = std::string(g[1].in(outputText));
        info.hasUnderline = g[2].in(outputText) == "1";
        info.color = green;
        m_HrefInfos.push_back(std::move(info));
        sb += shown;
        chars += shownChars;
        cursor = g[0].end;
    });
    sb.append(outputText, cursor);
    // Returned as a copy, because the next widget to be marked clears the shared builder.
    return sb;
}

void LinkImageText::onPopulateMesh(engine::canvas::MeshBuilder& out) {
    // Stays in force for the whole rebuild, the dash layout below included.
    Deafen deaf(disableFontTextureRebuiltCallback_);
    const layout::Settings settings = settingsFor(rectTransform().rect().size());
    fillTextMesh(*this, m_OutputText, settings, out, m_TempVerts, nullptr);
    const int count = out.currentVertCount();

    // Each image tag's "<" is the reserved box: its place is recorded and its quad collapsed to
    // the point of its first vertex, so the box itself draws nothing.
    m_positionList.clear();
    for (int e : m_ImagesVertexIndex) {
        // Tags beyond the laid-out vertices get no position. The indices ascend, so only the last
        // ones drop out and the earlier entries keep their order.
        if (e >= count) continue;
        const engine::canvas::UIVertex last = out.populateUIVertex(e);
        m_positionList.push_back({last.x, last.y});
        const engine::canvas::UIVertex first = out.populateUIVertex(e - 3);
        for (int k = e; k >= e - 2; --k) {
            engine::canvas::UIVertex v = last;
            v.x = first.x;
            v.y = first.y;
            v.z = first.z;
            out.setUIVertex(v, k);
        }
    }

    // Copied after the image quads collapse and before underlines are added, so the link boxes
    // cover text vertices only.
    std::vector<engine::Vector2> positions;
    positions.reserve(std::size_t(count));
    for (const auto& v : out.vertices()) positions.push_back({v.x, v.y});
    for (auto& info : m_HrefInfos)
        collectBoxes(positions, generator().lines(), info.startIndex, info.endIndex, true,
                     info.boxes);

    // A generator of its own, so the dash does not replace the widget's layout.
    layout::Generator dash;
    const auto& t = layout::generate(dash, "\u2014", settings);
    if (t.size() < 4) return;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    for (const auto& info : m_HrefInfos) {
        if (!info.hasUnderline) continue;
        for (const auto& b : info.boxes) {
            const float x = b.x, y = b.y, w = b.width;
            // The underline sticks out 4.5% at each end: a box 100 wide gets a strip 109 wide.
            const float e = float(double(w) * 0.045);
            const engine::Vector2 corner[4] = {
                {x - e, y - 2}, {x + w + e, y - 2}, {x + w + e, y + 3}, {x - e, y + 3}};
            for (int j = 0; j < 4; ++j) {
                auto& v = m_TempVerts[j];
                // The dash vertex fills the rest of v; its colour and position are overwritten
                // below.
                engine::canvas::toUIVertex(v, t[std::size_t(j)], unitsPerPixel, {});
                v.r = info.color.r;
                v.g = info.color.g;
                v.b = info.color.b;
                v.a = info.color.a;
                v.x = corner[j].x;
                v.y = corner[j].y;
                v.z = 0;
            }
            out.addUIVertexQuad(m_TempVerts);
        }
    }
}

float LinkImageText::preferredWidth() {
    const auto s = settingsFor({pixelAdjustedRect().width, 0});
    const float w =
        layoutGenerator().preferredWidth(boundedText(m_OutputText), s) / pixelsPerUnit();
    // Capped at the widget's own width: text 260 wide in a rectangle of 200 reports 200.
    const float rw = rectTransform().rect().width;
    return rw < w ? rw : w;
}

float LinkImageText::preferredHeight() {
    const auto s = settingsFor({pixelAdjustedRect().width, 0});
    return layoutGenerator().preferredHeight(boundedText(m_OutputText), s) / pixelsPerUnit();
}

void LinkImageText::onPointerClick(engine::canvas::PointerEvent& e) {
    engine::Vector2 local;
    if (!engine::canvas::screenPointToLocalPointInRectangle(rectTransform(), e.position,
                                                            e.pressEventCamera.get(), local)) {
        if (m_OnHrefClick) m_OnHrefClick->Invoke(-1);
        return;
    }
    clickAt(local);
}

void LinkImageText::clickAt(engine::Vector2 local) {
    const int k = hitLink(m_HrefInfos, local);
    // hitLink gives 0 for a miss, while listeners expect -1. The event may be null, since
    // setOnLinkClick takes any pointer.
    if (m_OnHrefClick) m_OnHrefClick->Invoke(k > 0 ? k : -1);
}

}  // namespace Korvane::ui
