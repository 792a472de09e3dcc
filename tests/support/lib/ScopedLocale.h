#pragma once
// Switches the process to a locale for the length of a scope, the C library
// and Qt's default locale alike, and back again at its end. A test that
// proves something ignores the locale asserts that the switch took: a locale
// that is not installed leaves the process as it was and proves nothing.
//
//     const ScopedLocale locale("bg_BG.UTF-8");
//     ASSERT_TRUE(locale.Took());

#include <QLocale>
#include <QString>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

class ScopedLocale {
public:
    // `name` as setlocale takes it ("bg_BG.UTF-8"); Qt gets the part before
    // the code set.
    explicit ScopedLocale(const char* name) : name_(name), previousQt_(QLocale())
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        previous_ = previous ? previous : "C";
        took_ = std::setlocale(LC_ALL, name) != nullptr;
        if (took_)
            QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    }
    ~ScopedLocale()
    {
        std::setlocale(LC_ALL, previous_.c_str());
        QLocale::setDefault(previousQt_);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // Success when the process switched; the failure says which locale is
    // missing and where it comes from.
    testing::AssertionResult Took() const
    {
        if (took_)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << name_ << " is not installed (scripts/deps.sh generates it)";
    }

private:
    std::string name_;
    std::string previous_;
    QLocale previousQt_;
    bool took_ = false;
};
