#include "engine/core/frame_phases.h"

#include <algorithm>
#include <array>

#include "engine/core/engine.h"
#include "engine/core/profile/profile.h"

namespace engine {

struct PhaseHandle::Table {
    struct Entry {
        std::uint64_t id;
        int order;
        std::string name;
        std::function<void()> fn;
        const char* zone = nullptr;  // the name in the trace, stable while the entry moves
        bool left = false;
    };
    struct Phase {
        std::vector<Entry> entries;  // by order, then by joining
        std::vector<Entry> joining;  // joined while the phase ran
        int running = 0;             // depth: a phase function may run a phase again
        bool anyLeft = false;
    };
    std::array<Phase, kFramePhaseCount> phases;
    // Starts at 1 because a handle with id 0 stands for no entry.
    std::uint64_t nextId = 1;

    Phase& of(FramePhase p) { return phases[std::size_t(p)]; }

    // upper_bound finds the place after all entries of equal order, which keeps the order of
    // joining: a new 0 put into orders -100, 0, 100 lands between 0 and 100.
    static void insert(std::vector<Entry>& list, Entry e) {
        auto at = std::upper_bound(list.begin(), list.end(), e.order,
                                   [](int order, const Entry& x) { return order < x.order; });
        list.insert(at, std::move(e));
    }

    void leave(FramePhase p, std::uint64_t id) {
        Phase& ph = of(p);
        auto match = [id](const Entry& e) { return e.id == id; };
        // A parked entry can be erased at once even during a run, since the run does not walk this
        // list.
        std::erase_if(ph.joining, match);
        auto it = std::find_if(ph.entries.begin(), ph.entries.end(), match);
        if (it == ph.entries.end()) return;
        if (ph.running) {
            // Marked now, erased once the run is over: the function may be the one running,
            // and it must stay in place until it returns.
            it->left = true;
            ph.anyLeft = true;
        } else {
            ph.entries.erase(it);
        }
    }

    // An entry marked as left counts as gone even before it is erased.
    bool has(FramePhase p, std::uint64_t id) {
        Phase& ph = of(p);
        auto match = [id](const Entry& e) { return e.id == id && !e.left; };
        return std::any_of(ph.entries.begin(), ph.entries.end(), match) ||
               std::any_of(ph.joining.begin(), ph.joining.end(), match);
    }
};

const char* phaseName(FramePhase p) {
    switch (p) {
        case FramePhase::Events:
            return "Events";
        case FramePhase::Canvas:
            return "Canvas";
        case FramePhase::Render:
            return "Render";
        case FramePhase::Present:
            return "Present";
    }
    return "?";
}

// --- handle -------------------------------------------------------------------------------

PhaseHandle::PhaseHandle(PhaseHandle&& o) noexcept
    : table_(std::move(o.table_)), phase_(o.phase_), id_(std::exchange(o.id_, 0)) {}

PhaseHandle& PhaseHandle::operator=(PhaseHandle&& o) noexcept {
    // Without this check, assigning a handle to itself would reset it and so drop its own entry.
    // Otherwise the old entry leaves its phase before the new one is taken over.
    if (this != &o) {
        reset();
        table_ = std::move(o.table_);
        phase_ = o.phase_;
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void PhaseHandle::reset() {
    // The locked pointer keeps the table alive during the call. After a first reset, or once the
    // table is gone, this does nothing.
    if (auto t = table_.lock(); t && id_) t->leave(phase_, id_);
    table_.reset();
    id_ = 0;
}

bool PhaseHandle::joined() const {
    auto t = table_.lock();
    return t && id_ && t->has(phase_, id_);
}

// --- phases -------------------------------------------------------------------------------

FramePhases::FramePhases() : table_(std::make_shared<PhaseHandle::Table>()) {}
FramePhases::~FramePhases() = default;

PhaseHandle FramePhases::join(FramePhase phase, int order, std::string name,
                              std::function<void()> fn) {
    auto& ph = table_->of(phase);
    const char* zone = profile::intern(name);
    PhaseHandle::Table::Entry e{table_->nextId++, order, std::move(name), std::move(fn), zone};
    const auto id = e.id;
    PhaseHandle::Table::insert(ph.running ? ph.joining : ph.entries, std::move(e));
    return PhaseHandle(table_, phase, id);
}

void FramePhases::run(FramePhase phase) {
    auto& ph = table_->of(phase);
    ++ph.running;
    // The list neither grows nor shrinks while any run of this phase is under way (joins wait
    // in `joining`, leaves only mark), so its entries stay where they are during their calls.
    for (auto& e : ph.entries) {
        if (e.left) continue;
        try {
            profile::Zone zone(e.zone);
            e.fn();
        } catch (...) {
            Engine::reportException(std::current_exception(),
                                    std::string("frame phase ") + phaseName(phase) + ": " + e.name);
        }
    }
    if (--ph.running > 0) return;
    if (ph.anyLeft) {
        std::erase_if(ph.entries, [](const auto& e) { return e.left; });
        ph.anyLeft = false;
    }
    for (auto& e : ph.joining) PhaseHandle::Table::insert(ph.entries, std::move(e));
    ph.joining.clear();
}

// Counts parked entries too, but not marked ones, so the number is right even during a run.
std::size_t FramePhases::size(FramePhase phase) const {
    auto& ph = table_->of(phase);
    auto live =
        std::count_if(ph.entries.begin(), ph.entries.end(), [](const auto& e) { return !e.left; });
    return std::size_t(live) + ph.joining.size();
}

}  // namespace engine
