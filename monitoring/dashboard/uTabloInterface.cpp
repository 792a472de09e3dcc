/*
 * Gives the dashboard base its do-nothing defaults: the constructor only hands parent and flags to
 * QWidget, and the four operations ignore their arguments.
 */
#include "monitoring/dashboard/uTabloInterface.h"

TTabloInterface::TTabloInterface(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

TTabloInterface::~TTabloInterface() = default;

void TTabloInterface::ShowEvent(const TUserInfo&, const TCarEvent&, bool, const QString&, bool, bool) {}

void TTabloInterface::SetLED(TLed, bool) {}

void TTabloInterface::SetEnableSMSview(bool) {}

void TTabloInterface::SetShowMode(TShowMode) {}
