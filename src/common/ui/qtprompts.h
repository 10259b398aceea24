#pragma once

#include <QPointer>
#include <QWidget>

#include "common/prompts.h"

namespace pelorin {

// The program's prompts: modal Qt dialogs titled "Pelorin", centred on the parent window.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : mParent(parent) {}

    void setParent(QWidget* parent) { mParent = parent; }
    // A window kept out of the way while a dialog shows (the start-up splash, which stays on top
    // and would cover a dialog centred under it); shown again afterwards.
    void setObscuring(QWidget* w) { mObscuring = w; }

    int message(const QString& text, Icon icon, int buttons = Ok) override;
    std::optional<QString> password(const QString& caption, const QString& label) override;
    QString chooseFolder(const QString& caption, const QString& start) override;
    QString chooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) override;
    QString chooseOpenFile(const QString& caption, const QString& start, const QString& filter) override;

private:
    class Aside;
    QPointer<QWidget> mParent;
    QPointer<QWidget> mObscuring;
};

}  // namespace pelorin
