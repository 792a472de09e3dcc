#pragma once
// The data module: the in-memory tables of the account's data and the
// requests that fill them. Created by the program entry right after the main
// window; its tables and requests come with the data layer.

#include <QObject>

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;
};

// The data module of the run.
extern TDM* DM;
