#pragma once
// Answers the next file dialog the program opens, as a user would: goes to a
// folder, picks a file type in the dialog's type list with the keyboard,
// types a name and clicks the dialog's Save (or Open) button. What the
// dialog offered is kept for the test.
//
//     SaveDialogAnswer answer(1, folder, "grid");  // the second type
//     QTest::mouseClick(saveButton, Qt::LeftButton);
//     EXPECT_TRUE(answer.Answered());

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

class SaveDialogAnswer {
public:
    // `typeIndex`: the type's place in the list, from 0; `name`: what is
    // typed in `folder`.
    SaveDialogAnswer(int typeIndex, const QString& folder, const QString& name)
        : typeIndex_(typeIndex), folder_(folder), name_(name)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerIfShown(); });
        timer_.start();
    }
    SaveDialogAnswer(const SaveDialogAnswer&) = delete;
    SaveDialogAnswer& operator=(const SaveDialogAnswer&) = delete;

    bool Answered() const { return answered_; }
    // The dialog's types as it offered them, and the one chosen when it closed.
    const QStringList& Types() const { return types_; }
    const QString& ChosenType() const { return chosen_; }
    // The name as the dialog's name box held it.
    const QString& Typed() const { return typed_; }

private:
    void AnswerIfShown()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered_)
            return;
        timer_.stop();
        answered_ = true;
        types_ = dialog->nameFilters();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder_);
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < typeIndex_; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        chosen_ = dialog->selectedNameFilter();
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, name_);
        typed_ = name->text();
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                          ? QDialogButtonBox::Save
                                                          : QDialogButtonBox::Open)
                                    : nullptr;
        if (save)
            QTest::mouseClick(save, Qt::LeftButton);
        // A dialog that did not take the name is not left open.
        if (dialog->isVisible())
            dialog->reject();
    }

    int typeIndex_;
    QString folder_;
    QString name_;
    QTimer timer_;
    bool answered_ = false;
    QStringList types_;
    QString chosen_;
    QString typed_;
};
