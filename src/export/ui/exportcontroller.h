#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace pelorin {

struct AppContext;
class HtmlExportDialog;

// The exports of the chosen pictures or of the shown node (or search result): "Export to HTML"
// and "Export node to HTML" through the "HTML export options" dialog, "Export to XML" and
// "Export node to XML", and "E-mail samples".
class ExportController : public QObject {
    Q_OBJECT
public:
    explicit ExportController(AppContext& context, QObject* parent = nullptr);

    void exportHtml(const QList<int>& fileIds);
    void exportXml(const QList<int>& fileIds);
    void mailSamples(const QList<int>& fileIds);
    // Made on first use and kept for the run, so that its unsaved choices last.
    HtmlExportDialog* htmlDialog();

signals:
    // The mail program ended; `message` is empty when it took the samples.
    void mailDone(const QString& message);

private:
    void createCommands();
    [[nodiscard]] QString exportTitle() const;

    AppContext& mContext;
    QPointer<HtmlExportDialog> mHtmlDialog;
};

}  // namespace pelorin
