#pragma once
// The places in the frame where subsystems outside the core do their work: the window and input
// read their events, the canvas lays out and rebuilds its meshes, the cameras render, the frame
// is read back and shown. A subsystem joins a phase with a function and an order, and leaves it
// by dropping (or resetting) the handle it got.
//
// Within a phase, functions run by ascending order; equal orders run in the order they joined.
// The orders of the engine's subsystems are fixed once in PhaseOrder (a place is kept for each
// before the subsystem exists), so a newcomer can place itself before or after them.
//
// A function that joins a phase while that phase runs first runs the next time; one that leaves
// while it runs is not called again, not even later in the same run. An exception escaping a
// function is reported and the phase goes on with the next one.
//
// Main thread only. Handles may outlive the engine: then dropping one does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// In frame order; see the frame in engine.h for what runs between them.
enum class FramePhase {
    Events,   // after the queued platform events: window events, input state, transfers
    Canvas,   // after the late steps: layout, then mesh rebuild of what is dirty
    Render,   // cameras by depth, each with its post-processing
    Present,  // after the end-of-frame tasks: readback and screenshots, then showing the frame
};
inline constexpr int kFramePhaseCount = 4;
const char* phaseName(FramePhase p);

// The places of the engine's subsystems within each phase, lowest first.
struct PhaseOrder {
    // Events
    static constexpr int window = -200;  // the event pump: close, focus, resize
    static constexpr int input = -100;   // this frame's key, pointer and touch state
    static constexpr int transfers = 0;  // network transfers moved on, finished ones delivered
    static constexpr int pointer = 100;  // pointer events sent to the canvas's targets
    // Canvas
    static constexpr int layout = -100;
    static constexpr int rebuild = 0;
    // Render
    static constexpr int cameras = 0;
    static constexpr int overlays = 50;  // the screen-space canvases, over what the cameras drew
    // Present
    static constexpr int readback = -100;
    static constexpr int show = 0;
};

class FramePhases;

class PhaseHandle {
  public:
    PhaseHandle() = default;
    PhaseHandle(PhaseHandle&& o) noexcept;
    PhaseHandle& operator=(PhaseHandle&& o) noexcept;
    PhaseHandle(const PhaseHandle&) = delete;
    PhaseHandle& operator=(const PhaseHandle&) = delete;
    ~PhaseHandle() { reset(); }

    // Leaves the phase.
    void reset();
    // Still in the phase of a living engine.
    bool joined() const;

  private:
    friend class FramePhases;
    struct Table;
    PhaseHandle(std::weak_ptr<Table> table, FramePhase phase, std::uint64_t id)
        : table_(std::move(table)), phase_(phase), id_(id) {}
    std::weak_ptr<Table> table_;
    FramePhase phase_ = FramePhase::Events;
    std::uint64_t id_ = 0;
};

class FramePhases {
  public:
    FramePhases();
    ~FramePhases();

    // `name` says in the message log whose function threw.
    [[nodiscard]] PhaseHandle join(FramePhase phase, int order, std::string name,
                                   std::function<void()> fn);
    void run(FramePhase phase);
    std::size_t size(FramePhase phase) const;

  private:
    std::shared_ptr<PhaseHandle::Table> table_;
};

}  // namespace engine
