#pragma once

#include <QObject>
#include <QPointer>

namespace pelorin {

struct AppContext;
class ExifInfoDialog;

// "Full EXIF info...": the command "aFullExifInfo" (on no menu; the properties page's button
// triggers it) shows the current picture's whole EXIF text in the "EXIF information" window.
class ExifInfoController : public QObject {
    Q_OBJECT
public:
    explicit ExifInfoController(AppContext& context, QObject* parent = nullptr);

    ExifInfoDialog* dialog();
    // Shows the window modally; nothing for a picture without EXIF data.
    void showExifInfo();

private:
    AppContext& mContext;
    QPointer<ExifInfoDialog> mDialog;
};

}  // namespace pelorin
