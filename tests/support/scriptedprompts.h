#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "common/prompts.h"

namespace pelorin::test {

// Records every prompt and answers from queues; an empty queue answers the first offered button
// (messages), nullopt (password) or "" (folders).
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString text;
        Icon icon;
        int buttons;
    };

    int message(const QString& text, Icon icon, int buttons = Ok) override {
        asked.push_back({text, icon, buttons});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        for (int b : {Ok, Yes, No, Cancel})
            if (buttons & b) return b;
        return Ok;
    }
    std::optional<QString> password(const QString& caption, const QString& label) override {
        passwordPrompts << caption + QLatin1Char('|') + label;
        if (passwords.empty()) return std::nullopt;
        std::optional<QString> p = passwords.front();
        passwords.pop_front();
        return p;
    }
    QString chooseFolder(const QString& caption, const QString&) override {
        folderPrompts << caption;
        if (folders.empty()) return {};
        QString f = folders.front();
        folders.pop_front();
        return f;
    }

    [[nodiscard]] QStringList texts() const {
        QStringList t;
        for (const Asked& a : asked) t << a.text;
        return t;
    }

    std::vector<Asked> asked;
    std::deque<int> answers;
    std::deque<std::optional<QString>> passwords;
    std::deque<QString> folders;
    QStringList passwordPrompts, folderPrompts;
};

}  // namespace pelorin::test
