/*
 * Sets DM to the newest module; only that module clears it.
 */
#include "app/uDataUnit.h"

TDM* DM = nullptr;

TDM::TDM(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    DM = this;
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}
