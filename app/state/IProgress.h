#pragma once
// What the data layer asks of the progress window: a message with an optional
// bar, the bar's value, and closing. The progress window registers itself as
// the global one; code that is handed no window uses that one, and nothing is
// shown while none is registered (tests, headless tools).

#include <QString>

class IProgress {
public:
    virtual ~IProgress() = default;
    // Shows the message, with a bar over min..max when max > min.
    virtual void ShowMessageMy(const QString& msg, int min, int max, bool ontop) = 0;
    virtual void UpdateProgress(int value) = 0;
    virtual void Finish() = 0;
};

IProgress* GlobalProgress();
// The window registers itself when created and passes nullptr when destroyed.
void SetGlobalProgress(IProgress* progress);

// Closes the progress window when a load ends, however it ends; given a
// message, shows it (without a bar) first. A null window shows nothing.
class TProgressCloser {
public:
    explicit TProgressCloser(IProgress* progress) : progress_(progress) {}
    TProgressCloser(IProgress* progress, const QString& message) : progress_(progress)
    {
        if (progress_)
            progress_->ShowMessageMy(message, 0, 0, false);
    }
    ~TProgressCloser()
    {
        if (progress_)
            progress_->Finish();
    }
    TProgressCloser(const TProgressCloser&) = delete;
    TProgressCloser& operator=(const TProgressCloser&) = delete;

private:
    IProgress* progress_;
};
