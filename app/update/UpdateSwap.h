#pragma once
// The swap of downloaded program files, as the update helper halvetorn-update
// carries it out once the client has ended: reading the instruction file
// "update.$$$", replacing each file by its ".new" download, and starting
// processes detached from their starter. Plain C++ and system calls, no Qt:
// the helper is built from this unit too.
//
// Instruction file: text lines (LF or CR LF), fields separated by "|":
//   del|<full path>            delete the file
//   ren|<full path>.new|<name> rename the download to <name> in the same folder
//   del|<full path>|silent     delete the file, ignoring any failure
//   run|<program path>         the program to start again, with "-d"

#include <string>
#include <sys/types.h>
#include <vector>

struct TUpdateStep {
    enum Kind { Delete, Rename };
    Kind kind = Delete;
    std::string path;     // the file to delete, or the download to rename
    std::string newName;  // Rename: the name it gets in its own folder
    bool silent = false;  // Delete: failures are not reported
};

struct TUpdateInstructions {
    std::vector<TUpdateStep> steps;
    std::string program;              // empty when no run line was given
    std::vector<std::string> errors;  // one per refused line
};

// Reads the instruction text. Every path must be absolute, normalised (no
// empty, "." or ".." step) and lie inside `folder` (absolute, without a
// trailing "/"); a new name must be a plain file name. Other lines, and a
// second run line, are refused with a note in `errors`; empty lines are skipped.
TUpdateInstructions ParseUpdateInstructions(const std::string& text, const std::string& folder);

// The rename target of a Rename step: the download's folder + "/" + its new name.
std::string RenameTarget(const TUpdateStep& step);

// Carries out the steps in order and returns a note per failure. A file that
// a later rename replaces is not deleted first: the rename puts the download
// over it in one step, so the file is never missing, and the download gets
// the replaced file's mode bits (a download has no executable bit of its own).
std::vector<std::string> ApplyUpdateInstructions(const TUpdateInstructions& instructions);

// True while the process exists and has not ended (a process that ended but
// was not yet reaped by its parent counts as ended).
bool ProcessAlive(pid_t pid);

// Waits, polling, until the process has ended; false when it still runs after
// `timeoutMs` milliseconds.
bool WaitForProcessEnd(pid_t pid, int timeoutMs);

// Starts `program` with `args` (argv[0] is the program path) in a session of
// its own, not a child of the caller, optionally at the lowest scheduling
// priority. False with `error` set when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   bool idlePriority, std::string& error);
