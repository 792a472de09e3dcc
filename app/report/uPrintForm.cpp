#include "app/report/uPrintForm.h"

TPrintForm* PrintForm = nullptr;

TPrintForm::TPrintForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintForm"));
    setAttribute(Qt::WA_QuitOnClose, false);
    PrintForm = this;
}

TPrintForm::~TPrintForm()
{
    if (PrintForm == this)
        PrintForm = nullptr;
}
