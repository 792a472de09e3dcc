// halvetorn-update: swaps in the program files the client downloaded, once
// the client has ended, and starts the client again with "-d".
//
//   halvetorn-update <pid> <instruction file>
//
// <pid> is the client's process id; the helper waits until that process has
// ended (at most kWaitLimitMs; when it still runs then, nothing is changed).
// <instruction file> is the client's "update.$$$" (see app/update/UpdateSwap.h); its
// folder is the program folder, and every path it names must lie inside it.
// A file with a refused line is not carried out at all and stays for a look;
// otherwise its steps are carried out with renames, no shell is involved, the
// file is deleted and the program of its run line is started with "-d".
//
// Exit codes: 0 done; 1 a step failed or a line was refused; 2 wrong
// arguments, an unreadable instruction file or a client that did not end.
#include "app/update/UpdateSwap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWaitLimitMs = 120000;
constexpr int kExitDone = 0;
constexpr int kExitStepFailed = 1;
constexpr int kExitNotStarted = 2;

void Note(const std::string& text)
{
    std::cerr << "halvetorn-update: " << text << '\n';
}

bool ReadPid(const char* text, pid_t& pid)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 1 || value > 0x7fffffffL)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    pid_t pid = 0;
    if (argc != 3 || !ReadPid(argv[1], pid) || argv[2][0] != '/') {
        Note("usage: halvetorn-update <pid> <absolute path of the instruction file>");
        return kExitNotStarted;
    }
    const std::string instructionPath = argv[2];
    const std::string folder = instructionPath.substr(0, instructionPath.rfind('/'));

    if (!WaitForProcessEnd(pid, kWaitLimitMs)) {
        Note("process " + std::to_string(pid) + " did not end; nothing was changed");
        return kExitNotStarted;
    }

    std::ifstream in(instructionPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        Note("cannot read " + instructionPath);
        return kExitNotStarted;
    }
    const TUpdateInstructions instructions = ParseUpdateInstructions(text.str(), folder);

    int code = kExitDone;
    if (!instructions.errors.empty()) {
        for (const std::string& error : instructions.errors)
            Note(error);
        Note("nothing was changed");
        code = kExitStepFailed;
    } else {
        for (const std::string& failure : ApplyUpdateInstructions(instructions)) {
            Note(failure);
            code = kExitStepFailed;
        }
        if (::unlink(instructionPath.c_str()) != 0)
            Note("cannot delete " + instructionPath + ": " + std::strerror(errno));
    }

    if (!instructions.program.empty()) {
        std::string error;
        if (!StartDetached(instructions.program, {instructions.program, "-d"}, false, error)) {
            Note(error);
            code = kExitStepFailed;
        }
    }
    return code;
}
