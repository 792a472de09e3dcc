/*
 * Parses the instruction text, carries out its steps with system calls, and starts processes
 * detached. ParseUpdateInstructions checks every line against the program folder and collects
 * refusals instead of stopping. ApplyUpdateInstructions then runs the accepted steps in file order
 * and collects one note per failure. ProcessAlive and WaitForProcessEnd let the helper wait for
 * the client to end. StartDetached double-forks so the new program is not a child of the caller,
 * and reports a failed exec back through a close-on-exec pipe.
 */
#include "app/update/UpdateSwap.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Interval between liveness checks: a 120000 ms wait is at most about 2400 checks.
constexpr int kPollMs = 50;
// The lowest scheduling priority ("nice 19").
constexpr int kIdleNice = 19;
// Mode bits a replaced file passes to its download.
constexpr mode_t kModeBits = 07777;

// Always returns at least one part: "" gives {""}, "a||b" gives {"a","","b"}, and a trailing
// separator gives a trailing empty part.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// A name accepted here stays in its own folder when appended after "/".
bool PlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// An absolute path inside `folder` with no empty, "." or ".." step.
bool InsideFolder(const std::string& path, const std::string& folder)
{
    // With folder "/opt/p", "/opt/p/a" passes. "/opt/pq/a" fails because the character after the
    // prefix is not "/". "/opt/p/" fails on length, and "/opt/p/a//b" fails on its empty step.
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return false;
    for (const std::string& step : SplitAt(path.substr(folder.size() + 1), '/')) {
        if (!PlainName(step))
            return false;
    }
    return true;
}

std::string Describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

TUpdateInstructions ParseUpdateInstructions(const std::string& text, const std::string& folder)
{
    TUpdateInstructions result;
    // A relative folder, or one ending in "/", makes every path line fail, so only empty lines
    // pass.
    const bool folderOk = !folder.empty() && folder[0] == '/' && folder.back() != '/';
    int number = 0;
    // Empty lines are counted too, so the numbers in refusals match the file's lines.
    for (std::string line : SplitAt(text, '\n')) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // SplitAt never returns an empty vector, so f[0] is always there.
        const std::vector<std::string> f = SplitAt(line, '|');
        const auto inside = [&](const std::string& p) {
            return folderOk && InsideFolder(p, folder);
        };
        bool ok = false;
        // The silent flag is set from the field count, since a third field can only be "silent".
        const bool deleteForm = f.size() == 2 || (f.size() == 3 && f[2] == "silent");
        if (f[0] == "del" && deleteForm && inside(f[1])) {
            result.steps.push_back({TUpdateStep::Delete, f[1], std::string(), f.size() == 3});
            ok = true;
        } else if (f[0] == "ren" && f.size() == 3 && inside(f[1]) && PlainName(f[2])) {
            result.steps.push_back({TUpdateStep::Rename, f[1], f[2], false});
            ok = true;
        } else if (f[0] == "run" && f.size() == 2 && inside(f[1]) && result.program.empty()) {
            result.program = f[1];
            ok = true;
        }
        if (!ok)
            result.errors.push_back("line " + std::to_string(number) + " refused: " + line);
    }
    return result;
}

std::string RenameTarget(const TUpdateStep& step)
{
    // For path "/opt/p/a.so.new" and name "a.so" this gives "/opt/p/a.so".
    return step.path.substr(0, step.path.rfind('/') + 1) + step.newName;
}

std::vector<std::string> ApplyUpdateInstructions(const TUpdateInstructions& instructions)
{
    std::vector<std::string> notes;
    const std::vector<TUpdateStep>& steps = instructions.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TUpdateStep& step = steps[i];
        if (step.kind == TUpdateStep::Delete) {
            // Given "del|/opt/p/a.so" followed by "ren|/opt/p/a.so.new|a.so", the rename target
            // equals the delete path, so the delete is skipped.
            bool replacedLater = false;
            for (std::size_t j = i + 1; j < steps.size() && !replacedLater; ++j)
                replacedLater = steps[j].kind == TUpdateStep::Rename &&
                                RenameTarget(steps[j]) == step.path;
            if (replacedLater)
                continue;
            // ENOENT counts as success, because the file is already gone.
            if (::unlink(step.path.c_str()) != 0 && errno != ENOENT && !step.silent)
                notes.push_back(Describe("cannot delete", step.path));
            continue;
        }
        const std::string target = RenameTarget(step);
        struct stat old {};
        // A missing download is reported by the rename below.
        if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
            ::chmod(step.path.c_str(), old.st_mode & kModeBits) != 0 && errno != ENOENT)
            notes.push_back(Describe("cannot set the mode of", step.path));
        // rename within one folder replaces the target in a single step.
        if (::rename(step.path.c_str(), target.c_str()) != 0)
            notes.push_back(Describe("cannot rename " + step.path + " to", target));
    }
    return notes;
}

bool ProcessAlive(pid_t pid)
{
    // Zero and negative pids would make kill address process groups.
    if (pid <= 0)
        return false;
    // EPERM means the process exists but belongs to someone else, so it counts as alive.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A zombie still answers kill(); its state letter in /proc tells it apart.
    const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(statPath.c_str(), "re");
    // Without /proc, the kill result alone decides.
    if (!file)
        return true;
    char buffer[512] = {};
    // One byte is kept free, and at most 511 bytes are read.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const std::string stat(buffer, n);
    // "pid (name) S ...": the name may hold blanks and parentheses, so read
    // the state after the last ")".
    const std::string::size_type close = stat.rfind(')');
    // When the state letter lies beyond what was read, the process is taken as alive.
    if (close == std::string::npos || close + 2 >= stat.size())
        return true;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

bool WaitForProcessEnd(pid_t pid, int timeoutMs)
{
    // Liveness is checked before the deadline, so an ended process returns true even with a zero
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ProcessAlive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   bool idlePriority, std::string& error)
{
    // Everything the children use is made before fork: between fork and exec
    // only async-signal-safe calls are allowed.
    std::vector<char*> argv;
    // The pointers refer to the strings inside `args`, which outlive the exec because the caller
    // holds them.
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (args.empty()) {
        error = "no arguments for " + program;
        return false;
    }

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it, and the reader sees the end of it.
    int report[2];
    // With close-on-exec, a successful exec closes the grandchild's write end, and the parent's
    // read then sees end of file.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = Describe("cannot start", program);
        return false;
    }
    // The child starts a new session and forks the grandchild that runs the program, then exits.
    // The grandchild is therefore no longer the caller's child.
    const pid_t child = ::fork();
    if (child < 0) {
        error = Describe("cannot start", program);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            // A failed second fork is reported through the pipe as well, so the caller still gets
            // an error.
            int e = grandchild < 0 ? errno : 0;
            if (e != 0)
                (void)!::write(report[1], &e, sizeof e);
            ::_exit(0);
        }
        if (idlePriority)
            ::setpriority(PRIO_PROCESS, 0, kIdleNice);
        ::execv(program.c_str(), argv.data());
        const int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps the short-lived child and retries when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got = 0;
    // Blocks until the grandchild execs, writes its errno, or exits.
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Only a full int counts as a failure; end of file means the exec succeeded.
    if (got == static_cast<ssize_t>(sizeof failure)) {
        // Sets errno to the grandchild's error so that Describe reports it.
        errno = failure;
        error = Describe("cannot start", program);
        return false;
    }
    return true;
}
