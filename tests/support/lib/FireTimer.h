#pragma once
// A timer's tick delivered at once, as if its interval had run out, for the
// windows' tests that step what a timer drives.

#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

inline void Fire(QTimer& timer)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection));
}
