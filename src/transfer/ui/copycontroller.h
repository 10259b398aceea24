#pragma once

#include <QList>
#include <QObject>

namespace pelorin {

struct AppContext;
class CopyToDialog;

// "Copy files to..." of the chosen thumbnails (aCopyTo) and of the chosen tree node (aCopyNodeTo).
class CopyController : public QObject {
    Q_OBJECT
public:
    explicit CopyController(AppContext& context, QObject* parent = nullptr);

    // Plans the copy of these pictures and shows the dialog modally; nothing without pictures.
    void copyTo(const QList<int>& fileIds);
    // The dialog for these pictures, planned but not shown; null without pictures. The caller
    // owns it.
    CopyToDialog* prepareDialog(const QList<int>& fileIds);

private:
    void createCommands();

    AppContext& mContext;
};

}  // namespace pelorin
