/*
 * Checks the markup parser on its own, without fonts or layout. A helper decodes the text, runs
 * the parser and rebuilds a string from the characters that were not consumed as markup, keeping
 * the attributes and quad boxes beside it. The tests then compare that string to see which tags
 * were recognised, and the attributes to see what the tags did. Tags that fail to parse or to pair
 * up are expected to survive as ordinary text.
 */
#include <gtest/gtest.h>

#include "engine/text/rich_text.h"
#include "engine/text/utf8.h"

namespace {

using namespace engine::text;
using detail::CharAttr;
using detail::CharKind;

// The characters that stay text, with "|" where markup was taken out.
struct Parsed {
    std::string visible;
    std::vector<CharAttr> attrs;
    std::vector<detail::QuadBox> quads;
};
Parsed parse(const std::string& text) {
    std::vector<char32_t> cps;
    utf8::decode(text, cps);
    Parsed p;
    // The base style and white colour given here are what text outside the tags should report. The
    // loop below relies on one attribute per code point, markup included.
    detail::parseRichText(cps, FontStyle::Normal, {255, 255, 255, 255}, p.attrs, p.quads);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (p.attrs[i].kind == CharKind::Visible) utf8::append(p.visible, cps[i]);
        // A quad tag leaves a single mark however long it is, because only one of its characters
        // has this kind; the others add nothing.
        if (p.attrs[i].kind == CharKind::QuadBox) p.visible += "[]";
    }
    return p;
}

TEST(RichText, TakesOutWellFormedTagsAndLeavesTheRestAsText) {
    // Closing tags pair with the innermost open tag. In "<b><i>x</b></i>" the </b> meets an open
    // <i> and stays text, then </i> closes the <i>, and the <b> is never closed: "<b>x</b>" is
    // left. Names are case-sensitive, and a "<" that starts no tag does not spoil the tag right
    // after it.
    const std::pair<const char*, const char*> cases[] = {
        {"a<b>b</b>c", "abc"},
        {"<i>x</i>", "x"},
        {"<size=30>x</size>", "x"},
        {"<size=\"1.5\">x</size>", "x"},
        {"<color=#ff0000>x</color>", "x"},
        {"<color=#ff000080>x</color>", "x"},
        {"<color=Red>x</color>", "x"},
        {"<b><i>x</i></b>", "x"},
        {"<quad name=gold size=24 width=1/>x", "[]x"},
        {"<quad size=50% width=2/>", "[]"},
        {"<quad name=\"a b\" size=24 width=1/>", "[]"},
        {"<quad name=my pic size=24 width=1/>", "[]"},
        // Not well formed, or not closed in order: literal.
        {"<b>never closed", "<b>never closed"},
        {"stray</b>", "stray</b>"},
        {"<b>a</i>b</b>", "a</i>b"},
        {"<b><i>x</b></i>", "<b>x</b>"},
        {"<size=0>x</size>", "<size=0>x</size>"},
        {"<size=abc>x</size>", "<size=abc>x</size>"},
        {"<color=#ff00>x</color>", "<color=#ff00>x</color>"},
        {"<color=#gg0000>x</color>", "<color=#gg0000>x</color>"},
        {"<color=nosuch>x</color>", "<color=nosuch>x</color>"},
        {"<quad size=24 width=1>", "<quad size=24 width=1>"},
        {"<quad size=x/>", "<quad size=x/>"},
        {"<B>x</B>", "<B>x</B>"},
        {"<u>x</u>", "<u>x</u>"},
        {"a < b > c", "a < b > c"},
        {"<b\n>x</b>", "<b\n>x</b>"},
        {"<<b>x</b>", "<x"},
    };
    for (auto [text, visible] : cases) EXPECT_EQ(parse(text).visible, visible) << text;
}

TEST(RichText, NestedTagsSetStyleSizeAndColourOfTheTextTheyHold) {
    // The letters a to g are the only visible characters, so shown[0] is a and shown[6] is g.
    auto p =
        parse("<b>a<i>b</i><size=30>c<color=#102030>d<color=yellow>e</color>f</color></size></b>g");
    std::vector<CharAttr> shown;
    for (const auto& a : p.attrs)
        if (a.kind == CharKind::Visible) shown.push_back(a);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].style, FontStyle::Bold);
    EXPECT_EQ(shown[1].style, FontStyle::BoldItalic);
    EXPECT_EQ(shown[2].style, FontStyle::Bold);
    EXPECT_EQ(shown[2].size, 30);
    EXPECT_EQ(shown[3].color, (Rgba8{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(shown[4].color, (Rgba8{255, 255, 0, 255}));
    // The letter f follows the closed inner colour, so it must return to the enclosing colour and
    // not to the base one, while the size from further out still holds.
    EXPECT_EQ(shown[5].color, (Rgba8{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(shown[5].size, 30);
    EXPECT_EQ(shown[6].style, FontStyle::Normal);
    // Zero means that no size tag applies; the parser is not given the font size.
    EXPECT_EQ(shown[6].size, 0);
    EXPECT_EQ(shown[6].color, (Rgba8{255, 255, 255, 255}));
}

TEST(RichText, QuadAttributes) {
    struct Case {
        const char* text;
        const char* name;
        float size;
        bool relative;
        float width;
    };
    // A percentage becomes a fraction marked relative: 50% gives 0.5 and true, while a plain .5 is
    // 0.5 and false. Without a size the quad is 1 and relative, and the width defaults to 1. An
    // unquoted name may hold spaces and runs up to the next attribute, as "my pic" does.
    const Case cases[] = {
        {"<quad name=gold size=24 width=1.5/>", "gold", 24, false, 1.5f},
        {"<quad width=2 size=.5 name=x/>", "x", 0.5f, false, 2},
        {"<quad name=my pic size=24 width=1/>", "my pic", 24, false, 1},
        {"<quad size=50% width=50%/>", "", 0.5f, true, 0.5f},
        {"<quad name=coin/>", "coin", 1, true, 1},
    };
    for (const auto& c : cases) {
        auto p = parse(c.text);
        ASSERT_EQ(p.quads.size(), 1u) << c.text;
        // Each text starts with its tag, and the box belongs to the tag's first character.
        EXPECT_EQ(p.attrs[0].kind, CharKind::QuadBox) << c.text;
        EXPECT_EQ(p.quads[0].name, c.name) << c.text;
        EXPECT_FLOAT_EQ(p.quads[0].size, c.size) << c.text;
        EXPECT_EQ(p.quads[0].relative, c.relative) << c.text;
        EXPECT_FLOAT_EQ(p.quads[0].width, c.width) << c.text;
    }
}

}  // namespace
