#pragma once
// The drawable element of a canvas: something with a colour and a material that fills a mesh
// in its rectangle's space. Graphics draw in hierarchy order under their canvas.
//
// Changes do not rebuild at once: they mark the graphic dirty (all, layout, vertices,
// material), and the canvas's rebuild step of the frame (after the late steps, before
// rendering) calls onPopulateMesh() only for graphics whose vertices are dirty. A mesh is kept
// until then, so many changes in one frame cost one rebuild.
#include <memory>
#include <string>

#include "engine/canvas/canvas.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/canvas/rect_transform.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Material;
class Texture;
class Device;
class ComponentRegistry;
}  // namespace engine

namespace engine::canvas {

// The shader names of the canvas's built-in materials: the default one (texture times vertex
// colour) and its split-alpha variant, which reads alpha from the red channel of _AlphaTex (for
// compressed colour textures that carry no alpha of their own).
inline constexpr const char* kDefaultUIShader = "UI/Default";
inline constexpr const char* kSplitAlphaUIShader = "UI/DefaultETC1";

// Registers the built-in UI shaders on `device` unless it has them already.
void registerUIShaders(Device& device);
// The material of graphics that bring none, on the current device ("UI/Default").
const std::shared_ptr<Material>& defaultUIMaterial();

class Graphic : public Component, public RectListener {
  public:
    ~Graphic() override;

    Color color() const { return color_; }
    virtual void setColor(Color c);
    // The graphic's own material, else the default UI material.
    std::shared_ptr<Material> material() const;
    bool hasOwnMaterial() const { return material_ != nullptr; }
    void setMaterial(std::shared_ptr<Material> m);
    // Whether the pointer can hit it (a graphic that is not lets the pointer through).
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    virtual void setAllDirty();
    virtual void setLayoutDirty();
    virtual void setVerticesDirty();
    virtual void setMaterialDirty();
    bool verticesDirty() const { return verticesDirty_; }
    bool materialDirty() const { return materialDirty_; }

    // The rebuild step's call: populates the mesh when the vertices are dirty. Public so that
    // the canvas and tests can bring a graphic up to date now.
    virtual void rebuild();
    // The texture the mesh samples (nullptr: plain white).
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
    // The mesh of the last rebuild, in the rectangle's space.
    const MeshBuilder& mesh() const { return mesh_; }
    // What of it goes to the device: its triangles that cover something, with only the
    // vertices they use. The mesh itself stays whole, since readers index its vertices (four
    // per character of a text, the zero-size ones of markup and spaces included).
    const MeshBuilder& drawnMesh() const { return drawsWhole_ ? mesh_ : drawn_; }
    // The box around the mesh's vertices, in the rectangle's space (empty mesh: zero size).
    const Rect& meshBounds() const { return meshBounds_; }
    // Counts rebuilds that populated the mesh.
    int rebuildCount() const { return rebuilds_; }

    RectTransform& rectTransform() const;
    // The canvas this graphic is drawn on (nullptr: none, it is not drawn).
    Canvas* canvas() const { return Canvas::of(sceneObject()); }
    // The rectangle with its corners on whole screen pixels when the canvas snaps to pixels.
    Rect pixelAdjustedRect() const;
    Vector2 pixelAdjustPoint(Vector2 local) const;

    // Whether a point of the rectangle's space hits the graphic (inside its rectangle); a
    // subclass can narrow it.
    virtual bool raycast(Vector2 local) const { return rectTransform().rect().contains(local); }

    void onRectTransformDimensionsChange() override { setVerticesDirty(); }
    std::string typeName() const override { return "Graphic"; }

    // Graphics waiting for the rebuild step, and the step itself (the canvas system runs it).
    static void rebuildDirty();

  protected:
    // Fills `out` with the graphic's triangles. The base draws its rectangle in its colour.
    virtual void onPopulateMesh(MeshBuilder& out);

    void awake() override;
    void onEnable() override { setAllDirty(); }
    void onDisable() override { setAllDirty(); }

    friend struct CanvasProperties;
    Color color_ = Color::white();
    std::shared_ptr<Material> material_;
    bool raycastTarget_ = true;

  private:
    void enqueue();
    void keepDrawnTriangles();

    MeshBuilder mesh_, scratch_, drawn_;
    bool drawsWhole_ = true;
    Rect meshBounds_;
    bool verticesDirty_ = true, materialDirty_ = true, layoutDirty_ = true, queued_ = false;
    int rebuilds_ = 0;
};

}  // namespace engine::canvas
