#pragma once
// The values the process keeps for its whole run: the paths, the login state,
// the request layer's context and hooks, the window singletons, the clock, the
// application texts, the helper-thread limit. Each is registered beside its
// definition, so that tests can save them all, start from what a fresh process
// has and put them back (tests/support/lib/ScopedProcessWideState.h). Caches
// and threads kept for the run hold nothing a caller sets and are not
// registered.

#include <any>
#include <functional>
#include <type_traits>
#include <vector>

// How one registered value is saved, set to a fresh process's value and put back.
struct TProcessWideValue {
    std::function<std::any()> save;
    std::function<void()> reset;
    std::function<void(const std::any&)> restore;
};

// Registers a value (before main: from the initialiser of a namespace-scope
// variable). Returns true, for a constant beside the value to hold.
bool RegisterProcessWideValue(TProcessWideValue value);

// A value reached through a getter and a setter, saved as a copy; `fresh` is
// what a fresh process has.
template <typename Get, typename Set>
bool RegisterProcessWide(Get get, Set set, std::decay_t<std::invoke_result_t<Get>> fresh)
{
    using T = std::decay_t<std::invoke_result_t<Get>>;
    return RegisterProcessWideValue(
        {[get] { return std::any(T(get())); }, [set, fresh] { set(fresh); },
         [set](const std::any& saved) { set(std::any_cast<const T&>(saved)); }});
}

// A variable, registered with a fresh process's value, which it returns for the
// variable's own initialiser: `bool Flag = ProcessWide(Flag, false);`.
template <typename T>
T ProcessWide(T& variable, std::type_identity_t<T> fresh)
{
    RegisterProcessWide([&variable]() -> const T& { return variable; },
                        [&variable](const T& value) { variable = value; }, fresh);
    return fresh;
}

// Every registered value, in the order of registration.
std::vector<std::any> SaveProcessWide();
// Sets every registered value to a fresh process's value.
void ResetProcessWide();
// Puts back what SaveProcessWide gave, in the reverse order.
void RestoreProcessWide(const std::vector<std::any>& saved);
