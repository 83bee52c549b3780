/*
 * Declares, for each component type, a table that pairs a name with the way to read and write it
 * and a line of help. The register functions pass these tables to the component registry, and the
 * script bindings pass the same ones to their classes. Scripts go through getters and setters,
 * while an inFiles entry gives files a different target, often the private member itself. Changing
 * a name here therefore changes both the script property and the file field.
 */
#pragma once
// The properties of the canvas's components, each declared once (core/declare.h): the scene and
// template files' fields and the scripts' properties both come from these tables. The tables
// reach the private fields that files fill in before a component is created (a camera or a
// content rectangle by path, a font by name), so they are members of a friend.
#include <memory>
#include <string>

#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "engine/canvas/rect_transform.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "engine/core/declare.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"

namespace engine::canvas {

// A struct of static functions with no state of its own. Each function holds its table as a local
// static, built on the first call and handed out by const reference, so callers share one table
// that lasts to the end of the program. The deduced return type spares writing out the type that
// the chained calls build up.
struct CanvasProperties {
    // inFiles applies to the property just before it in the chain, so the two must stay together
    // when entries are moved. fileOnly entries, here the local rotation and scale, are declared
    // for files alone.
    static const auto& rectTransform() {
        using R = RectTransform;
        // The anchors, pivot, size and anchored position each have two ways in: a script's
        // assignment runs the setter, while a file fills the private member directly. The setter's
        // work is thus not done for values from files. Scripts read localPosition through a
        // lambda, because the member belongs to the Transform base, and write it through
        // setLocalPosition, as updateRoot does.
        static const auto table =
            declare<R>()
                .property(
                    "localPosition", [](const R& r) { return r.localPosition; },
                    &R::setLocalPosition, "Position relative to the parent's pivot.")
                .inFiles(&Transform::localPosition)
                .fileOnly("localRotation", &Transform::localRotation,
                          "Rotation relative to the parent.")
                .fileOnly("localScale", &Transform::localScale, "Scale relative to the parent.")
                .property("anchorMin", &R::anchorMin, &R::setAnchorMin,
                          "Lower-left anchor, as a fraction of the parent's rectangle.")
                .inFiles(&R::anchorMin_)
                .property("anchorMax", &R::anchorMax, &R::setAnchorMax,
                          "Upper-right anchor, as a fraction of the parent's rectangle.")
                .inFiles(&R::anchorMax_)
                .property("pivot", &R::pivot, &R::setPivot,
                          "The point it turns and scales about, as a fraction of its size.")
                .inFiles(&R::pivot_)
                .property("sizeDelta", &R::sizeDelta, &R::setSizeDelta,
                          "Its size less the distance between its anchors.")
                .inFiles(&R::sizeDelta_)
                .property("anchoredPosition", &R::anchoredPosition, &R::setAnchoredPosition,
                          "Position of its pivot relative to its anchors.")
                .inFiles(&R::anchored_)
                .property("anchoredPosition3D", &R::anchoredPosition3D, &R::setAnchoredPosition3D,
                          "The anchored position with its depth.")
                .property("rect", &R::rect, "Its rectangle in its own space, read-only.");
        return table;
    }

    // Most entries are plain members that take effect when the canvas next reads them. The camera
    // and the scale factor are the exceptions, as one needs its type checked and the other its
    // range.
    static const auto& canvas() {
        using C = Canvas;
        // For worldCamera a file supplies a string, kept in cameraName_, since the camera's object
        // may not exist yet when the field is read. Canvas::updateRoot later looks the object up
        // and fills in the reference. scaleFactor goes through setScaleFactor, so assigning 0 or a
        // negative number leaves a factor of 1.
        static const auto table =
            declare<C>()
                .field("renderMode", &C::renderMode,
                       "Drawn over the screen or in a camera's view (an engine.RenderMode).")
                .property(
                    "worldCamera", [](const C& c) -> Component* { return c.worldCamera.get(); },
                    [](C& c, Component* cam) {
                        // The property's type is Component, so any component can arrive here and
                        // the cast finds out whether it is a camera.
                        auto* camera = dynamic_cast<Camera*>(cam);
                        // Null passes this test, because clearing the camera is allowed; only a
                        // component of another type is refused, and the old camera then stays in
                        // place.
                        if (cam && !camera) throw std::invalid_argument("not a camera");
                        // After nil the canvas draws as an overlay. If a file had named a camera,
                        // cameraName_ is still set, and the next updateRoot looks that camera up
                        // again.
                        c.worldCamera = camera;
                    },
                    "The camera whose view it is drawn in (files name the camera's object).")
                .inFiles(&C::cameraName_)
                .field("planeDistance", &C::planeDistance,
                       "Distance from the camera at which it is drawn.")
                .field("pixelPerfect", &C::pixelPerfect,
                       "Text and pixel-adjusted points land on whole screen pixels.")
                .field("referencePixelsPerUnit", &C::referencePixelsPerUnit,
                       "Sprite pixels per canvas unit at a scale factor of one.")
                .field("sortingOrder", &C::sortingOrder,
                       "Canvases draw in ascending order and the pointer tries the highest first.")
                .property("scaleFactor", &C::scaleFactor, &C::setScaleFactor,
                          "Screen pixels per canvas unit.");
        return table;
    }

    // These are plain members without setters, so an assignment does nothing by itself. The values
    // count when Canvas::updateRoot next asks an enabled scaler on the same object for its factor.
    static const auto& canvasScaler() {
        using S = CanvasScaler;
        // Values are stored as given and checked on use: a match of 1.5 stays 1.5 here, but
        // factorFor clamps it to 1, and a reference resolution with a zero side gives a factor of
        // 1. scaleFactor is read only in the constant mode, the other three fields besides the
        // mode as follows: the resolution and match only when scaling with the screen, and
        // referencePixelsPerUnit in both, where it replaces the canvas's own.
        static const auto table =
            declare<S>()
                .field("uiScaleMode", &S::uiScaleMode,
                       "How the canvas's scale follows the screen (an engine.ScaleMode).")
                .field("scaleFactor", &S::scaleFactor, "The scale at a constant pixel size.")
                .field("referenceResolution", &S::referenceResolution,
                       "The screen size the layout was made for.")
                .field("matchWidthOrHeight", &S::matchWidthOrHeight,
                       "0 follows the width, 1 the height, between them a mix.")
                .field("referencePixelsPerUnit", &S::referencePixelsPerUnit,
                       "Sprite pixels per canvas unit at a scale of one.");
        return table;
    }

    // The table holds the two tuning values alone. The current system and the pointer queries are
    // not part of a component's stored fields, so the script binding adds them itself.
    static const auto& eventSystem() {
        using E = EventSystem;
        static const auto table =
            declare<E>()
                .field("pixelDragThreshold", &E::pixelDragThreshold,
                       "Pixels the pointer moves from its press before a drag begins.")
                .field("multiClickTime", &E::multiClickTime,
                       "Seconds within which a second click counts as the same series.");
        return table;
    }

    // Content and viewport are references to other rectangles, so they have two forms: scripts
    // hand over the rectangle itself, while files give a path that is kept as text in a private
    // member.
    static const auto& scrollView() {
        using S = ScrollView;
        // Assigning content or viewport from a script replaces the reference and leaves the stored
        // path as it was. velocity has a getter and no setter, so it can be read but not assigned.
        // The three normalized positions go through methods in both directions, unlike the plain
        // fields above them.
        static const auto table =
            declare<S>()
                .property(
                    "content", [](const S& s) { return s.content.get(); },
                    [](S& s, RectTransform* r) { s.content = r; },
                    "The rectangle that moves (files give its path below the scroll view).")
                .inFiles(&S::contentPath_)
                .property(
                    "viewport", [](const S& s) { return s.viewport.get(); },
                    [](S& s, RectTransform* r) { s.viewport = r; },
                    "The rectangle it is seen through; nil: the scroll view's own (files give "
                    "its path).")
                .inFiles(&S::viewportPath_)
                .field("horizontal", &S::horizontal, "The content moves sideways.")
                .field("vertical", &S::vertical, "The content moves up and down.")
                .field("movementType", &S::movementType,
                       "What happens at the content's edges (an engine.MovementType).")
                .field("elasticity", &S::elasticity,
                       "Seconds an elastic content takes to spring back.")
                .field("inertia", &S::inertia, "Released content glides on.")
                .field("decelerationRate", &S::decelerationRate,
                       "The share of its speed gliding content keeps each second.")
                .field("scrollSensitivity", &S::scrollSensitivity,
                       "Content units per step of the scroll wheel.")
                .property("velocity", &S::velocity, "The content's speed, in units a second.")
                .property("normalizedPosition", &S::normalizedPosition, &S::setNormalizedPosition,
                          "The scroll position from (0, 0) lower left to (1, 1) upper right.")
                .property("horizontalNormalizedPosition", &S::horizontalNormalizedPosition,
                          &S::setHorizontalNormalizedPosition,
                          "The horizontal scroll position, 0 left to 1 right.")
                .property("verticalNormalizedPosition", &S::verticalNormalizedPosition,
                          &S::setVerticalNormalizedPosition,
                          "The vertical scroll position, 0 bottom to 1 top.");
        return table;
    }

    // Written for the Graphic base and chained ahead of the tables of Image and Text when those
    // are registered. An entry added here reaches both of them.
    static const auto& graphic() {
        using G = Graphic;
        // color and raycastTarget use setters for scripts and the private members for files.
        // rectTransform returns the address of a reference, so its getter does not yield null. The
        // material's setter takes the shared pointer by value and moves it on, which saves a
        // second change of the reference count.
        static const auto table =
            declare<G>()
                .property("color", &G::color, &G::setColor, "The tint its vertices carry.")
                .inFiles(&G::color_)
                .property("raycastTarget", &G::raycastTarget, &G::setRaycastTarget,
                          "The pointer can hit it.")
                .inFiles(&G::raycastTarget_)
                .property(
                    "rectTransform", [](const G& g) { return &g.rectTransform(); },
                    "Its object's rectangle.")
                .property("canvas", &G::canvas, "The canvas it is drawn on, or nil.")
                .property(
                    "material", &G::material,
                    [](G& g, std::shared_ptr<Material> m) { g.setMaterial(std::move(m)); },
                    "Its own material, else the default UI material; nil gives the "
                    "default back.")
                .property(
                    "materialShaderName",
                    [](const G& g) {
                        // Either the material or its shader may be missing; both are tested so
                        // that the property gives an empty string instead of following a null
                        // pointer.
                        auto m = g.material();
                        return m && m->shader() ? m->shader()->name() : std::string();
                    },
                    "The name of its material's shader.");
        return table;
    }

    // Holds only what an image adds to a graphic; colour, material and pointer hits come from the
    // graphic table.
    static const auto& image() {
        using I = Image;
        // The image hands out its sprite as a pointer to const, while the property's type is a
        // plain Sprite, the same type the setter accepts; the cast bridges the two and shares
        // ownership instead of copying the sprite. The border can be written from files only. The
        // preferred sizes have no setters, since they follow from the sprite.
        static const auto table =
            declare<I>()
                .property(
                    "sprite",
                    [](const I& i) { return std::const_pointer_cast<Sprite>(i.sprite()); },
                    [](I& i, std::shared_ptr<Sprite> s) { i.setSprite(std::move(s)); },
                    "The picture it shows; nil: a plain rectangle of its colour.")
                .property("type", &I::type, &I::setType,
                          "Stretched whole or in nine slices (an engine.ImageType).")
                .inFiles(&I::type_)
                .fileOnly("border", &I::border_,
                          "The slices' borders: left, bottom, right, top, in sprite pixels.")
                .property("fillCenter", &I::fillCenter, &I::setFillCenter,
                          "A sliced image draws its middle.")
                .inFiles(&I::fillCenter_)
                .property("preserveAspect", &I::preserveAspect, &I::setPreserveAspect,
                          "The picture keeps its proportions inside the rectangle.")
                .inFiles(&I::preserveAspect_)
                .property("preferredWidth", &I::preferredWidth,
                          "The sprite's width in canvas units.")
                .property("preferredHeight", &I::preferredHeight,
                          "The sprite's height in canvas units.");
        return table;
    }

    // Scripts change a text through its setters, one per choice, while files reach the settings
    // struct behind them. The small helper below spares a separate lambda for each of those
    // members.
    static const auto& text() {
        using T = Text;
        // Files write a layout choice straight into the text's settings.
        auto setting = [](auto member) {
            // Turns a pointer to a settings member into a function from a text to that member: for
            // fontSize it gives t.settings_.fontSize. It must return a reference, as a copy would
            // leave the text unchanged when a file's value is written. The member pointer is
            // captured by value because the table outlives this call. Access to the private
            // settings_ comes from the friend struct the lambda is written in.
            return [member](T & t) -> auto& {
                return t.settings_.*member;
            };
        };
        // The string and the font name have their own private members, so they name those directly
        // instead of using the helper. A font is an object to scripts but a name in files. The
        // getters of preferredWidth and preferredHeight receive a non-const text, so they can call
        // methods that change it, which the const getter of the string cannot. They and
        // pixelsPerUnit have no setters.
        static const auto table =
            declare<T>()
                .property(
                    "text", [](const T& t) { return t.text(); },
                    [](T& t, std::string s) { t.setText(std::move(s)); }, "The string shown.")
                .inFiles(&T::text_)
                .property("font", &T::font, &T::setFont,
                          "The font (files name it); the default one has Chinese glyphs.")
                .inFiles(&T::fontName_)
                .property("fontSize", &T::fontSize, &T::setFontSize, "Size in pixels.")
                .inFiles(setting(&text::TextSettings::fontSize))
                .property("fontStyle", &T::fontStyle, &T::setFontStyle,
                          "Bold and italic (an engine.FontStyle).")
                .inFiles(setting(&text::TextSettings::style))
                .property("lineSpacing", &T::lineSpacing, &T::setLineSpacing,
                          "Line pitch as a multiple of the font's.")
                .inFiles(setting(&text::TextSettings::lineSpacing))
                .property("richText", &T::richText, &T::setRichText,
                          "Colour, size and quad tags are read as markup.")
                .inFiles(setting(&text::TextSettings::richText))
                .property("alignment", &T::alignment, &T::setAlignment,
                          "Where the lines sit in the rectangle (an engine.Alignment).")
                .inFiles(setting(&text::TextSettings::alignment))
                .property("horizontalOverflow", &T::horizontalOverflow, &T::setHorizontalOverflow,
                          "Lines wrap at the width or run on (an engine.HorizontalOverflow).")
                .inFiles(setting(&text::TextSettings::horizontalOverflow))
                .property("verticalOverflow", &T::verticalOverflow, &T::setVerticalOverflow,
                          "Lines below the rectangle are cut or shown (an "
                          "engine.VerticalOverflow).")
                .inFiles(setting(&text::TextSettings::verticalOverflow))
                .property("bestFit", &T::bestFit, &T::setBestFit,
                          "The size shrinks or grows to fill the rectangle.")
                .inFiles(setting(&text::TextSettings::bestFit))
                .property("bestFitMinSize", &T::bestFitMinSize, &T::setBestFitMinSize,
                          "The smallest size best fit takes.")
                .inFiles(setting(&text::TextSettings::bestFitMinSize))
                .property("bestFitMaxSize", &T::bestFitMaxSize, &T::setBestFitMaxSize,
                          "The largest size best fit takes.")
                .inFiles(setting(&text::TextSettings::bestFitMaxSize))
                .property("pixelsPerUnit", &T::pixelsPerUnit,
                          "Layout pixels per canvas unit: the canvas's scale factor.")
                .property(
                    "preferredWidth", [](T& t) { return t.preferredWidth(); },
                    "Its widest line unwrapped, in canvas units.")
                .property(
                    "preferredHeight", [](T& t) { return t.preferredHeight(); },
                    "Its height wrapped at the rectangle's width, in canvas units.");
        return table;
    }
};

}  // namespace engine::canvas
