#pragma once

#include <QString>

namespace pelorin {

class Catalog;
class Settings;

// The album that is open, as the features see it: its tables, its settings and its folders.
// The program's session owns it; tests give a features' controller a small one of their own.
class Album {
public:
    virtual ~Album() = default;
    virtual Catalog& catalog() = 0;
    virtual Settings& settings() = 0;
    // The album's own folder (tables, image store, tree caches).
    [[nodiscard]] virtual QString albumFolder() const = 0;
    // The program folder: shared lists and the settings file.
    [[nodiscard]] virtual const QString& folder() const = 0;
};

}  // namespace pelorin
