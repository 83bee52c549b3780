/*
 * Draws text whose links are coloured and underlined, and turns clicks into link numbers. On a
 * mesh rebuild in link mode, GetOutputText strips the link tags and records each link's vertex
 * range, fillTextMesh lays the result out, and CalcBoundsInfo turns the ranges into boxes and
 * draws the underlines. Clicks are tested against those boxes, so they follow the last rebuild and
 * not a text set since. The preferred sizes take another path, through withoutLinks.
 */
#include "src/ui/ui_text.h"

#include "engine/canvas/canvas.h"
#include "engine/text/utf8.h"
#include "src/ui/link_markup.h"
#include "src/ui/pattern.h"

namespace Korvane::ui {
namespace {

namespace utf8 = engine::text::utf8;

const Pattern& linkRegex() {
    // Group 0 is the whole link, 1 its name, 2 the colour tags with the text between them, 3 the
    // colour. A link with no colour tag directly inside does not match and stays in the text as
    // written.
    static const Pattern p("<a href=([^>\\n\\s]+)>(<color=([^>\\n\\s]+)>(.*?)(</color>))(</a>)");
    return p;
}

// Keeps the base widget deaf to atlas rebuilds while the widget lays out through the generator
// itself, also when the rebuild throws.
struct Deafen {
    bool& flag;
    explicit Deafen(bool& f) : flag(f) { flag = true; }
    ~Deafen() { flag = false; }
};

}  // namespace

UIText::UIText() = default;
UIText::~UIText() = default;

void UIText::awake() {
    Text::awake();
    setRaycastTarget(false);
}

void UIText::SetIsLinkText(bool value) {
    if (value == _isLinkText) return;
    _isLinkText = value;
    // Only a raycast target receives clicks, so this follows the mode.
    setRaycastTarget(value);
}

engine::Color UIText::HexToColor(const char* hexStr) {
    return parseHexColor(hexStr).value_or(engine::Color{1, 1, 1, 1});
}

engine::Color UIText::HexToColor(std::string_view hexStr) {
    return parseHexColor(hexStr).value_or(engine::Color{1, 1, 1, 1});
}

std::string UIText::GetOutputText() {
    const std::string& in = text();
    std::string out;
    out.reserve(in.size());
    _linkInfos.clear();
    std::size_t cursor = 0, chars = 0;
    linkRegex().forEach(in, [&](const std::vector<Group>& g) {
        const std::string_view before(in.data() + cursor, g[0].start - cursor);
        out += before;
        chars += utf8::length(before);
        const std::string_view shown = g[2].in(in);
        const std::size_t shownChars = utf8::length(shown);
        LinkInfo info;
        // Offsets count characters, not bytes, because the layout makes four vertices per
        // character. With 3 characters before the link and a coloured part of 22, tags included,
        // the range is 12 to (3 + 22) * 4 - 1 = 99, last vertex included.
        info.startIndex = int(chars * 4);
        info.endIndex = int((chars + shownChars) * 4) - 1;
        info.name = std::string(g[1].in(in));
        info.color = HexToColor(g[3].in(in));
        _linkInfos.push_back(std::move(info));
        out += shown;
        chars += shownChars;
        cursor = g[0].end;
    });
    out.append(in, cursor);
    return out;
}

const std::string& UIText::withoutLinks() {
    if (withoutLinksOf_ == textVersion()) return withoutLinks_;
    const std::string& in = text();
    std::string& out = withoutLinks_;
    out.clear();
    std::size_t cursor = 0;
    linkRegex().forEach(in, [&](const std::vector<Group>& g) {
        out.append(in, cursor, g[0].start - cursor);
        cursor = g[0].end;
    });
    out.append(in, cursor);
    // Recorded last, so a parse that throws does not leave a half-built string marked as current.
    withoutLinksOf_ = textVersion();
    return out;
}

void UIText::onPopulateMesh(engine::canvas::MeshBuilder& out) {
    if (!_isLinkText) {
        Text::onPopulateMesh(out);
        return;
    }
    // Lives to the end of the function and so covers the layout of the underline as well as that
    // of the text.
    Deafen deaf(disableFontTextureRebuiltCallback_);
    const layout::Settings settings = settingsFor(rectTransform().rect().size());
    const std::string output = GetOutputText();
    fillTextMesh(*this, output, settings, out, m_TempVerts, &positions_);
    if (positions_.empty()) return;
    CalcBoundsInfo(positions_, out, settings);
}

void UIText::CalcBoundsInfo(const std::vector<engine::Vector2>& _listVertsPos,
                            engine::canvas::MeshBuilder& toFill, const layout::Settings& settings) {
    for (auto& link : _linkInfos)
        collectBoxes(_listVertsPos, generator().lines(), link.startIndex, link.endIndex, false,
                     link.boxes);

    // The underline is laid out in a generator of its own, which leaves the widget's generator and
    // its lines alone. Only the first glyph's four vertices are used.
    layout::Generator underline;
    const auto& t = layout::generate(underline, "__", settings);
    if (t.size() < 4) return;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    for (const auto& link : _linkInfos) {
        const engine::Color32 c = engine::toColor32(link.color);
        for (const auto& b : link.boxes) {
            const float x = b.x, y = b.y, w = b.width;
            // One underscore is stretched under the whole box, a little past both ends: for x =
            // 10, y = 0 and w = 100 it runs from 8 to 113 across and from -2 to 5 in height.
            const engine::Vector2 corner[4] = {{x - 0.02f * w, y - 2.0f},
                                               {x + 1.03f * w, y - 2.0f},
                                               {x + 1.03f * w, y + 5.0f},
                                               {x - 0.02f * w, y + 5.0f}};
            for (int j = 0; j < 4; ++j) {
                auto& v = m_TempVerts[j];
                // Called first, since it fills the vertex from the glyph; the link's colour and
                // the corner's position then overwrite those parts.
                engine::canvas::toUIVertex(v, t[std::size_t(j)], unitsPerPixel, {});
                v.r = c.r;
                v.g = c.g;
                v.b = c.b;
                v.a = c.a;
                v.x = corner[j].x;
                v.y = corner[j].y;
                v.z = 0;
            }
            toFill.addUIVertexQuad(m_TempVerts);
        }
    }
}

float UIText::preferredWidth() {
    const auto s = settingsFor({pixelAdjustedRect().width, 0});
    // The generator measures in pixels; the division gives canvas units, so 300 pixels at 2 per
    // unit are 150.
    return layoutGenerator().preferredWidth(boundedText(withoutLinks()), s) / pixelsPerUnit();
}

float UIText::preferredHeight() {
    const auto s = settingsFor({pixelAdjustedRect().width, 0});
    return layoutGenerator().preferredHeight(boundedText(withoutLinks()), s) / pixelsPerUnit();
}

void UIText::onPointerClick(engine::canvas::PointerEvent& e) {
    if (!_isLinkText) return;
    engine::Vector2 local;
    if (!engine::canvas::screenPointToLocalPointInRectangle(rectTransform(), e.position,
                                                            e.pressEventCamera.get(), local))
        return;
    clickAt(local);
}

void UIText::clickAt(engine::Vector2 local) {
    if (!_isLinkText) return;
    const int k = hitLink(_linkInfos, local);
    // Link numbers start at 1, so anything lower is a miss. The event can be null, as
    // setOnLinkClick takes any pointer.
    if (k > 0 && _onLinkClick) _onLinkClick->Invoke(k);
}

}  // namespace Korvane::ui
