#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "common/prompts.h"

namespace pelorin::test {

// Prompts for tests: records every message and answers from queues the test fills. With an
// empty queue a message gets the gentlest button offered (Cancel, then No, then Ok), a password
// prompt is cancelled and a folder or file choice is cancelled.
class ScriptedPrompts : public Prompts {
public:
    struct Message {
        QString text;
        Icon icon;
        int buttons;  // as asked, DefaultNo included
    };
    std::vector<Message> messages;
    std::vector<QString> passwordCaptions;  // "caption|label" of every password prompt

    std::deque<int> answers;
    std::deque<std::optional<QString>> passwords;
    std::deque<QString> folders;
    // The save-file questions: what each proposed and offered, and the answers (empty: Cancel).
    struct SaveQuestion {
        QString proposed;
        QString filter;
    };
    std::vector<SaveQuestion> saveQuestions;
    std::deque<QString> saveFiles;
    // The open-file questions' start places, and the answers (empty: Cancel).
    std::vector<QString> openStarts;
    std::deque<QString> openFiles;
    int folderQuestions = 0;

    int message(const QString& text, Icon icon, int buttons = Ok) override;
    std::optional<QString> password(const QString& caption, const QString& label) override;
    QString chooseFolder(const QString& caption, const QString& start) override;
    QString chooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) override;
    QString chooseOpenFile(const QString& caption, const QString& start, const QString& filter) override;

    // The texts of the messages so far, in order.
    [[nodiscard]] QStringList texts() const;
    [[nodiscard]] int count(const QString& text) const;
};

}  // namespace pelorin::test
