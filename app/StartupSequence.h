#pragma once
// The start-up sequence the main window's start-up timer runs once after the
// message loop has started.

class TMainForm;

void StartupSequence(TMainForm& form);
