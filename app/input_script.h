#pragma once
// Scripted input for demo and end-to-end runs: a plain-text timeline that the player reads
// beside the game and plays into the window's event queue, so the game sees exactly what a
// person's mouse would give it and its own code carries no test hooks.
//
// One command a line; "#" starts a comment. Positions are fractions of the screen, (0, 0) its
// top-left corner and (1, 1) its bottom-right one, so one script serves every --size.
//   wait-log TEXT        until a message-log line holds TEXT (at most `timeout` game seconds);
//                        "A || B" waits for a line with either
//   wait SECONDS         game time
//   click X Y            press and release there, one frame apart
//   press X Y / move X Y / release
//   drag X1 Y1 X2 Y2 S   press at the first point, move to the second over S seconds, release
//   hold X Y S           press, keep it down S seconds, release
//   key NAME             a key press and release ("tab", "a", "escape", ...)
//   shot NAME            the frame as SHOTDIR/NN-NAME.png, NN counting the shots from 01
//   timeout SECONDS      the limit of the following wait-log lines (default 30)
//   end                  end the run
// A wait-log that runs out, or a line that cannot be read, fails the run: the player ends it
// with a message naming the line and a non-zero exit.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"
#include "engine/core/log.h"
#include "engine/gfx/device.h"

namespace player {

struct InputStep {
    enum class Kind { WaitLog, Wait, Press, Move, Release, Drag, Key, Shot, Timeout, End };
    Kind kind = Kind::End;
    int line = 0;
    std::string text;      // wait-log text, shot name, key name
    float x = 0, y = 0;    // a point, or the start of a drag
    float x2 = 0, y2 = 0;  // the end of a drag
    double seconds = 0;    // wait, drag, hold (as a press, wait, release), timeout
};

// Reads a script; throws std::invalid_argument naming the line that cannot be read.
std::vector<InputStep> parseInputScript(const std::string& text);

class InputScript {
  public:
    // Joins `engine`'s frame: its steps run before the window reads its events, its shots
    // after the frame is drawn. Throws std::invalid_argument for a script it cannot read.
    InputScript(engine::Engine& engine, engine::Device& device, const std::filesystem::path& file,
                std::filesystem::path shotDir);
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // Why the run failed, empty while it has not.
    const std::string& failure() const { return failure_; }
    bool done() const { return next_ >= steps_.size(); }

  private:
    void frame();
    // Runs steps until one must wait for a later frame.
    void advance();
    bool matchLog(const std::string& text);
    void fail(const InputStep& s, const std::string& why);
    void pointAt(float fx, float fy);

    engine::Engine& engine_;
    engine::Device& device_;
    std::filesystem::path shotDir_;
    std::vector<InputStep> steps_;
    std::size_t next_ = 0;
    double waitUntil_ = -1;  // game time a wait, drag or hold ends at; -1 while none runs
    double stepStart_ = 0;
    double timeout_ = 30;
    bool pressed_ = false;
    bool dragArrived_ = false;
    int shots_ = 0;
    std::string pendingShot_;
    std::string failure_;

    // Lines of the message log since the last matched wait-log; any thread may add one.
    std::mutex linesLock_;
    std::vector<std::string> lines_;
    engine::messageLog::ListenerId listener_ = 0;
    engine::PhaseHandle input_, readback_;
};

}  // namespace player
