#pragma once
// A window's control found by its object name, the name language files know
// it by: how the monitoring suites reach the controls a window keeps to itself.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// The child of `owner` named `name` of kind T, at any depth; a child that is
// not there (or of another kind) throws, which fails the test.
template <class T>
T* Named(const QObject& owner, const char* name)
{
    T* child = owner.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::logic_error(std::string("no child named \"") + name + "\" of that kind");
    return child;
}

template <class T>
T* Named(const QObject* owner, const char* name)
{
    return Named<T>(*owner, name);
}
