#pragma once
// Invisible touch areas: they catch the pointer over their rectangle and hand its events to
// script callbacks, and cost nothing to draw. Their mark-dirty operations do nothing and their
// mesh is empty, so they are never rebuilt, whatever is changed on them.
#include "engine/canvas/graphic.h"
#include "engine/canvas/pointer_event.h"
#include "src/ui/callback.h"

namespace Korvane::ui {

using PointerCallback = Callback<engine::canvas::PointerEvent*>;

class UIHotArea : public engine::canvas::Graphic,
                  public engine::canvas::PointerClickHandler,
                  public engine::canvas::PointerDownHandler,
                  public engine::canvas::PointerUpHandler {
  public:
    // The scripts' onPointerClick, onPointerDown and onPointerUp.
    PointerCallback pointerClick, pointerDown, pointerUp;

    void setAllDirty() override {}
    void setLayoutDirty() override {}
    void setVerticesDirty() override {}
    void setMaterialDirty() override {}

    void OnPointerClick(engine::canvas::PointerEvent* e) { pointerClick(e); }
    void OnPointerDown(engine::canvas::PointerEvent* e) { pointerDown(e); }
    void OnPointerUp(engine::canvas::PointerEvent* e) { pointerUp(e); }
    void onPointerClick(engine::canvas::PointerEvent& e) override { OnPointerClick(&e); }
    void onPointerDown(engine::canvas::PointerEvent& e) override { OnPointerDown(&e); }
    void onPointerUp(engine::canvas::PointerEvent& e) override { OnPointerUp(&e); }

    std::string typeName() const override { return "UIHotArea"; }

  protected:
    void onPopulateMesh(engine::canvas::MeshBuilder&) override {}
    void onDestroy() override;
};

class UIHotArea2 : public UIHotArea,
                   public engine::canvas::BeginDragHandler,
                   public engine::canvas::DragHandler,
                   public engine::canvas::EndDragHandler {
  public:
    // The scripts' onBeginDrag, onDrag and onEndDrag.
    PointerCallback beginDrag, drag, endDrag;

    void OnBeginDrag(engine::canvas::PointerEvent* e) { beginDrag(e); }
    void OnDrag(engine::canvas::PointerEvent* e) { drag(e); }
    void OnEndDrag(engine::canvas::PointerEvent* e) { endDrag(e); }
    void onBeginDrag(engine::canvas::PointerEvent& e) override { OnBeginDrag(&e); }
    void onDrag(engine::canvas::PointerEvent& e) override { OnDrag(&e); }
    void onEndDrag(engine::canvas::PointerEvent& e) override { OnEndDrag(&e); }

    std::string typeName() const override { return "UIHotArea2"; }

  protected:
    void onDestroy() override;
};

}  // namespace Korvane::ui
