#pragma once
// What the cameras draw: a renderer component on a scene object makes triangles in world space
// each frame; the scene renderer batches consecutive ones that share material, texture and
// states into one draw.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/gfx/device.h"
#include "engine/gfx/material.h"
#include "engine/gfx/texture.h"

namespace engine {

// World-space triangles of one frame, appended to by renderers.
struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    void clear() {
        vertices.clear();
        indices.clear();
    }
};

struct Bounds {
    Vector3 min, max;
    bool empty = true;
    void add(Vector3 p);
};

class Renderer : public Component {
  public:
    ~Renderer() override;

    // nullptr: the device's default (texture times vertex colour).
    std::shared_ptr<Material> material;
    // Lower first; equal orders draw in the order the renderers were attached.
    int sortingOrder = 0;

    // Whether the renderer has something to draw now (enabled, on an active object, with
    // geometry).
    bool drawable() const;
    // Appends its triangles, moved into world space by `world` (its object's matrix, which the
    // caller computes once for both calls).
    virtual void appendGeometry(Geometry& out, const Matrix4x4& world) const = 0;
    // World-space box around what it draws; empty when nothing.
    virtual Bounds worldBounds(const Matrix4x4& world) const = 0;
    virtual const Texture* texture() const = 0;
    virtual bool depthTest() const { return false; }

    // Every renderer of the process, in attach order (main thread).
    static const std::vector<Renderer*>& all();

  protected:
    void awake() override;
};

// A sprite as a quad: its rectangle in units (pixels over pixels-per-unit) about its pivot.
class SpriteRenderer : public Renderer {
  public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool flipX = false, flipY = false;

    // From a scene file: a picture below the engine's resource root, made into the sprite
    // (whole picture, this pivot and pixels-per-unit) when the component is created. One that
    // cannot be read is logged and leaves the sprite empty.
    std::string spritePath;
    float pixelsPerUnit = 100;
    Vector2 pivot{0.5f, 0.5f};

    void appendGeometry(Geometry& out, const Matrix4x4& world) const override;
    Bounds worldBounds(const Matrix4x4& world) const override;
    const Texture* texture() const override { return sprite ? sprite->texture().get() : nullptr; }
    std::string typeName() const override { return "SpriteRenderer"; }

  protected:
    void awake() override;
};

// Textured triangles in the object's local space.
class MeshRenderer : public Renderer {
  public:
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::shared_ptr<Texture> mainTexture;
    bool depth = true;

    void appendGeometry(Geometry& out, const Matrix4x4& world) const override;
    Bounds worldBounds(const Matrix4x4& world) const override;
    const Texture* texture() const override { return mainTexture.get(); }
    bool depthTest() const override { return depth; }
    std::string typeName() const override { return "MeshRenderer"; }
};

}  // namespace engine
