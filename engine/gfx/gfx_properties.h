/*
 * Binds the names used for a camera and a sprite renderer to the members behind them, with a help
 * text for each. The two functions work alike: a chained builder fills a table on the first call,
 * and later calls return that same table by reference. In a chain, fileName renames for files the
 * entry just before it, so its place matters: nearClipPlane is nearClip in a file. Entries made
 * with fileOnly describe how a file builds the sprite.
 */
#pragma once
// The properties of the graphics layer's components, each declared once (core/declare.h): the
// scene files' fields and the scripts' properties both come from these tables.
#include <memory>

#include "engine/core/declare.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/renderer.h"

namespace engine {

inline const auto& cameraProperties() {
    using C = Camera;
    // Built once, on the first call, and shared by every caller. The initialisation of a local
    // static is thread-safe in C++, and the returned reference stays valid until the process ends
    // its statics.
    static const auto table =
        declare<C>()
            .field("clearFlags", &C::clearFlags,
                   "What it clears before drawing (an engine.CameraClearFlags).")
            .field("backgroundColor", &C::backgroundColor, "The colour a solid clear fills with.")
            .field("depth", &C::depth, "Cameras draw in ascending depth.")
            .field("orthographic", &C::orthographic, "Parallel projection instead of perspective.")
            .field("orthographicSize", &C::orthographicSize,
                   "Half the orthographic view's height, in units.")
            .field("fieldOfView", &C::fieldOfView, "The perspective view's height, in degrees.")
            .field("nearClipPlane", &C::nearClip, "The nearest distance drawn.")
            .fileName("nearClip")
            .field("farClipPlane", &C::farClip, "The farthest distance drawn.")
            .fileName("farClip")
            .field("rect", &C::viewport,
                   "The part of the target it draws into, as fractions of the target.")
            .fileName("viewport")
            .property("targetTexture", &C::targetTexture,
                      "The render target it draws into; nil: the screen.")
            .property("pixelWidth", &C::pixelWidth, "The width of its view in pixels.")
            .property("pixelHeight", &C::pixelHeight, "The height of its view in pixels.")
            .property("aspect", &C::aspect, "Its view's width over its height.");
    return table;
}

inline const auto& spriteRendererProperties() {
    using S = SpriteRenderer;
    // sortingOrder is taken from Renderer. The material pair reads and writes the pointer as it
    // is: after nil is set, nil is read back, and no default material is put in its place here.
    static const auto table =
        declare<S>()
            .property("sprite", &S::sprite, "The picture it draws.")
            .fileOnly("spritePath", &S::spritePath,
                      "A picture below the resource root, made into the sprite at creation.")
            .fileOnly("pixelsPerUnit", &S::pixelsPerUnit, "The file picture's pixels per unit.")
            .fileOnly("pivot", &S::pivot, "The file picture's pivot, as a fraction of its size.")
            .field("color", &S::color, "The tint it draws with.")
            .field("flipX", &S::flipX, "Mirrored left to right.")
            .field("flipY", &S::flipY, "Mirrored top to bottom.")
            .field("sortingOrder", &Renderer::sortingOrder, "Renderers draw in ascending order.")
            .property(
                "material", [](const S& r) { return r.material; },
                [](S& r, std::shared_ptr<Material> m) { r.material = std::move(m); },
                "Its material; nil: the default sprite material.");
    return table;
}

}  // namespace engine
