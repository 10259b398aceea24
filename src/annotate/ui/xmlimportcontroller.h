#pragma once

#include <QObject>

namespace pelorin {

struct AppContext;

// "Import from XML": the subjects, comments, rates and private marks of a file that "Export to
// XML" wrote go back into the pictures they describe.
class XmlImportController : public QObject {
    Q_OBJECT
public:
    explicit XmlImportController(AppContext& context, QObject* parent = nullptr);

    // Asks for the file and restores what it describes.
    void importFile();

private:
    AppContext& mContext;
};

}  // namespace pelorin
