#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelorin {

// What the "Search" page asks for: the words and fields of "Simple", or the chosen persons and
// categories of "Parameters"; the date range restricts both.
struct SearchQuery {
    enum class Kind { Simple, Parameters };
    enum class Logic { And, Or };

    // The fields "Simple" looks in; all of them by default.
    struct Fields {
        bool path = true;
        bool categories = true;
        bool persons = true;
        bool subjects = true;
        bool comments = true;
        bool dayEvents = true;
    };
    // Chosen persons or categories, matched by ID only (a category does not bring its
    // sub-categories). Off: the condition always holds. And: every ID linked (so an empty list
    // always holds); Or: at least one (so an empty list never does).
    struct Chosen {
        bool on = false;
        Logic logic = Logic::And;
        std::vector<int32_t> ids;
    };
    struct Dates {
        QDate from, to;  // both included; from after to selects nothing
    };

    Kind kind = Kind::Simple;
    QStringList words;
    Fields fields;
    Chosen persons, categories;
    std::optional<Dates> dates;
};

// The words of the search text: the pieces between commas, trimmed. No text, no words; an empty
// piece before a comma is an empty word, which matches every value.
QStringList splitSearchWords(const QString& text);

}  // namespace pelorin
