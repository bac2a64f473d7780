// The signal window ("Сигнал"), opened from the main window: the last
// capture, its envelope and bit cells with the frames the analysis found, the
// selected button's code over it as the play command sends it, and what the
// last playback sent, on one time axis.
#pragma once

#include "signal/timing.h"
#include "view/signal_picture.h"
#include "windowing/window.h"

// What the last playback sent, where the program can tell (vantrel-sim's
// virtual LED): false when nothing was sent. Without one (the default) the
// window has no replay lane.
using ReplaySource = bool (*)(TimingSequence& out);
void set_replay_source(ReplaySource source);

// Which button the last capture learned, so that the window shows that capture
// behind it and behind no other. The main window tells these.
void note_capture_started();
void note_capture_ended(Window& window);  // on the user-interface thread, once the worker is done
void note_button_deleted(int index);
void note_buttons_replaced();      // a remote file was loaded

// Whether the last capture lies behind button index: it learned that button,
// or it learned none (then it is shown with any button over it).
bool capture_behind(int button);

// The picture of button index (-1: none) as window, the main window, would
// play it now: its code with the Prefix and Suffix, at the Filler and
// DataClock of the fields and the current sample rate; over the last capture
// when with_capture, and with what the replay source says was sent last.
void picture_of_button(Window& window, int button, bool with_capture, SignalPictureModel& out);

class SignalWindowHandler final : public DialogHandler {
 public:
  explicit SignalWindowHandler(Window& main_window) : main_window_(main_window) {}
  void on_open(Window& window) override;
  void on_command(Window& window, int id, Notification notification) override;

  const SignalPictureModel& picture() const { return picture_; }

 private:
  Window& main_window_;
  SignalPictureModel picture_;
};
