#pragma once
// Not compiled: the headers PublicDataMembers.sh is proven on. TWindow has
// eleven public data members written in every shape the tree uses, among
// what is not one; TQuiet has ten.

#include <QWidget>

#include <array>
#include <functional>

class TWindow : public QWidget {
    Q_OBJECT
    int hiddenBeforeAnyLabel = 0;

public:
    static constexpr int kWidth = 10;  // a constant
    static inline const QString kName = QStringLiteral("a;b{c}");
    enum class TMode { a, b };
    struct TRow {
        int x = 0;
        int y = 0;
    };
    using TRows = std::vector<TRow>;

    explicit TWindow(QWidget* parent = nullptr);
    int Width() const { return width_; }
    void SetWidth(int width)
    {
        width_ = width;  // not a member: a statement of a body
    }
    std::function<void(int, int)> MakeCallback() const;

    std::function<void(TWindow*)> onClose;      // 1
    QWidget* panel = nullptr;                   // 2
    std::array<QWidget*, 3> pans{};             // 3
    int a = 0, b = 1;                           // 4, 5
    std::map<QString, std::vector<int>> table;  // 6
    TMode mode = TMode::a;                      // 7
    TRow row{1, 2};                             // 8
    /* a comment with a; and a { */ int count;  // 9
    QWidget* buttons[4];                        // 10
    const char* text = "x; y { z";              // 11

signals:
    void changed(int value);

public slots:
    void Refresh();

protected:
    int notPublic = 0;

private:
    int width_ = 0;
};

class TQuiet : public QWidget {
public:
    int a1, a2, a3, a4, a5, a6, a7, a8, a9, a10;
};

struct TPlainValue {
    int f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12;
};
