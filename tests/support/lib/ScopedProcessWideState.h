#pragma once
// Every process-wide value of the program (each registers itself through
// platform/ProcessWide.h; DEVELOPERS.md lists them), saved for one test, set
// to what a fresh process has, and put back afterwards. A test that changes
// any of them holds one; the client's suites hold it through
// ScopedProcessState (tests/support/app), which adds their scratch folders
// and server.

#include "platform/ProcessWide.h"

#include <any>
#include <vector>

class ScopedProcessWideState {
public:
    ScopedProcessWideState() : saved_(SaveProcessWide()) { ResetProcessWide(); }
    ~ScopedProcessWideState() { RestoreProcessWide(saved_); }
    ScopedProcessWideState(const ScopedProcessWideState&) = delete;
    ScopedProcessWideState& operator=(const ScopedProcessWideState&) = delete;

private:
    std::vector<std::any> saved_;
};
