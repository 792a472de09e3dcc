#pragma once
// The flag a guarded dialog raises while it is open. The progress window keeps
// taking the focus back every few milliseconds; while this flag is up it leaves
// the focus to the dialog.

// False at start; an on/off value, not a count. GUI thread only.
extern bool ModalDialogShowing;

// Raises the flag for its lifetime and puts back the value it found, so the
// flag is down again however the dialog ends (an exception included) and a
// dialog opened from inside another keeps it up for the outer one.
class ModalDialogScope {
public:
    ModalDialogScope() : previous_(ModalDialogShowing) { ModalDialogShowing = true; }
    ~ModalDialogScope() { ModalDialogShowing = previous_; }
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;

private:
    bool previous_;
};
