// The process-wide state guard: under it every process-wide value of the
// client reads as in a fresh process, and each is put back when it goes. A
// value defined without registering itself keeps what a test set and fails
// here.
#include "app/data/uDataUnit.h"
#include "app/forms/uProgressForm.h"
#include "app/report/ActM.h"
#include "app/report/uPrintForm.h"
#include "app/shell/MainUnit.h"
#include "core/base/Colors.h"
#include "core/cipher/EZCrypt.h"
#include "core/base/HelperThreads.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace {

struct TProcessWideRow {
    const char* name;
    std::function<void()> set;  // to a value no fresh process has
    std::function<bool()> isSet;
    std::function<bool()> isFresh;
};

// A pointer value only compared, never followed.
template <typename T>
T* Sentinel()
{
    alignas(std::max_align_t) static char storage[1];
    return reinterpret_cast<T*>(storage);
}

template <typename T>
TProcessWideRow PointerRow(const char* name, T*& variable)
{
    return {name, [&variable] { variable = Sentinel<T>(); },
            [&variable] { return variable == Sentinel<T>(); },
            [&variable] { return variable == nullptr; }};
}

TEST(ProcessWideState, TheGuardStartsEveryValueFreshAndPutsItBack)
{
    const ScopedProcessWideState outer;
    const TDateTime fixed = EncodeDateTime(2001, 2, 3, 4, 5, 6);
    std::optional<ScopedTestClock> clock;
    RecordingProgress progress;
    const TCipherKey otherKey{1, 2, 3};
    const QString defaultDay = TApplicationTexts().label_Day();
    constexpr TColor kSystemWindow = 0xFF000000u | kWindowIndex;
    const TProcessWideRow rows[] = {
        {"the clock", [&] { clock.emplace(fixed); }, [&] { return Now() == fixed; },
         [&] { return Now() != fixed; }},
        {"the application texts",
         [] {
             ASSERT_TRUE(
                 ApplicationTexts().SetText(QStringLiteral("label_Day"), QStringLiteral("x")));
         },
         [] { return ApplicationTexts().label_Day() == QStringLiteral("x"); },
         [&] { return ApplicationTexts().label_Day() == defaultDay; }},
        {"the helper-thread limit", [] { THelperJob::SetMaxHelpers(0); },
         [] { return THelperJob::MaxHelpers() == 0; },
         [] { return THelperJob::MaxHelpers() == 3; }},
        {"the system colours", [] { SetSystemColorResolver([](int) { return TColor(0x123456); }); },
         [&] { return ColorToRGB(kSystemWindow) == 0x123456; },
         [&] { return ColorToRGB(kSystemWindow) == kDefaultWindowRGB; }},
        {"the dialog flag", [] { ModalDialogShowing = true; }, [] { return ModalDialogShowing; },
         [] { return !ModalDialogShowing; }},
        {"the GPS correction", [] { FixInvalidGpsCoordinates = true; },
         [] { return FixInvalidGpsCoordinates; }, [] { return !FixInvalidGpsCoordinates; }},
        {"the paths", [] { Process.DataFolder = QStringLiteral("x/"); },
         [] { return Process.DataFolder == QStringLiteral("x/"); },
         [] { return Process.DataFolder.isEmpty(); }},
        {"the login state", [] { MainState.admCategory = QStringLiteral("x"); },
         [] { return MainState.admCategory == QStringLiteral("x"); },
         [] { return MainState.admCategory.isEmpty(); }},
        {"the request context", [] { RequestContext.MyProxy.remote_url = QStringLiteral("x"); },
         [] { return RequestContext.MyProxy.remote_url == QStringLiteral("x"); },
         [] { return RequestContext.MyProxy.remote_url.isEmpty(); }},
        {"the wait hook", [] { HttpWaitHook = [] {}; }, [] { return bool(HttpWaitHook); },
         [] { return !HttpWaitHook; }},
        {"the file cipher key", [&] { FileCipherKey = otherKey; },
         [&] { return FileCipherKey.multiplier == otherKey.multiplier; },
         [] { return FileCipherKey.multiplier == DefaultCipherKey().multiplier; }},
        {"the default history period", [] { HistoryDefaultPeriod.enabled = false; },
         [] { return !HistoryDefaultPeriod.enabled; }, [] { return HistoryDefaultPeriod.enabled; }},
        {"the options-window hook", [] { OpenOptionsWindow = [](QWidget*) {}; },
         [] { return bool(OpenOptionsWindow); }, [] { return !OpenOptionsWindow; }},
        {"the exception handler", [] { SetExceptionHandler([](const QString&) {}); },
         [] { return bool(CurrentExceptionHandler()); }, [] { return !CurrentExceptionHandler(); }},
        {"the progress window", [&] { SetGlobalProgress(&progress); },
         [&] { return GlobalProgress() == &progress; }, [] { return GlobalProgress() == nullptr; }},
        PointerRow("the main window", MainForm),
        PointerRow("the data module", DM),
        PointerRow("the progress form", ProgressForm),
        PointerRow("the action module", ActM),
        PointerRow("the print preview", PrintForm),
    };

    for (const TProcessWideRow& row : rows)
        row.set();
    {
        const ScopedProcessWideState inner;
        for (const TProcessWideRow& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.isFresh());
        }
    }
    for (const TProcessWideRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.isSet());
    }
}

}  // namespace
