#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "host/common/frame_pacer.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/loop_output.hpp"
#include "host/terminal/asking/terminal_answers.hpp"
#include "host/terminal/asking/terminal_modes.hpp"
#include "host/terminal/drawing/image_layout.hpp"
#include "host/terminal/drawing/text_output.hpp"
#include "host/terminal/keyboard_reader.hpp"
#include "host/terminal/keys/key_gate.hpp"
#include "host/terminal/screen_painter.hpp"
#include "host/terminal/session/terminal_event.hpp"
#include "host/terminal/session/terminal_session.hpp"
#include "host/terminal/session/terminal_write.hpp"
#include "host/terminal/session/wake_pipe.hpp"

namespace kav::terminal {

/// What the terminal's modes are chosen from, besides its answers.
struct ModeChoice {
    TerminalFeatures guessed;  // from TERM, COLORTERM and terminfo
    ForcedModes forced;
    bool multiplexer = false;
    bool plain_text = false;  // for a screen reader: no modes at all
};

/// The modes for a terminal that gave `answers`.
TerminalModes choose_modes(const TerminalAnswers& answers, const ModeChoice& choice);

/// The terminal while the game plays, on the program's main thread: the
/// events on the pipe in, frames and bells out, until the game has ended.
/// The keys are read on the keyboard thread; the loop learns when they came,
/// and shuts `gate` while the terminal is too small to show the game.
class TerminalLoop {
  public:
    TerminalLoop(TerminalSession& session, Console& console, host::LoopOutput& output,
                 WakePipe& events, Clock& clock, const KeyboardThread& keys, KeyGate& gate,
                 LateAnswers& late, const ModeChoice& choice, const TerminalAnswers& answers);

    /// The modes the terminal is drawn in now.
    const TerminalModes& modes() const { return painter_->modes(); }
    /// Runs until `game` has ended.
    void run(const host::GameThread& game);
    /// The last bytes, once the game has ended: what still waits for the
    /// terminal (for a few seconds at most), and a line end after a question
    /// left open, in plain text.
    void finish();

  private:
    // events
    TerminalEvents wait_for_events();
    void handle(const TerminalEvents& events);
    void take_late_answers();
    void take_terminal_back();
    void resized();
    void shown_lost();
    // keys
    void note_keys();
    void shut_gate_while_unseen(const Snapshot& snapshot);
    // drawing
    void draw_when_due();
    // ending
    void write(const std::string& bytes);
    void written(bool ok);
    void wait_until_written();

    TerminalSession& session_;
    Console& console_;
    host::LoopOutput& output_;
    WakePipe& events_;
    Clock& clock_;
    const KeyboardThread& keys_;
    KeyGate& gate_;
    LateAnswers& late_;
    const ModeChoice& choice_;
    TerminalAnswers answers_;
    std::unique_ptr<ScreenPainter> painter_;
    std::optional<TextOutput> text_;  // plain text instead of the painter's frames
    CellGeometry geometry_;
    host::FramePacer pacer_;
    TerminalWriter writer_{STDOUT_FILENO};
    bool terminal_gone_ = false;
};

}  // namespace kav::terminal
