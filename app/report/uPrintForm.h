#pragma once
// The print preview window, created once by the program entry. It stays
// hidden until printing arrives; nothing opens it yet.

#include <QWidget>

class TPrintForm : public QWidget {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;
};

// The print preview window of the run.
extern TPrintForm* PrintForm;
