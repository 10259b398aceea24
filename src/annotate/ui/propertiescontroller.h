#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace pelorin {

struct AppContext;
class PropertiesPage;
class Table;

// The "Image properties" page: shows the current picture, keeps the change marks, and saves or
// cancels them for one picture or all selected ones; "<" and ">" step through the pictures.
class PropertiesController : public QObject {
    Q_OBJECT
public:
    enum class FieldsMode { Record, Cleared };

    // The page's controls go into `area`; `showing` says whether the page is in front.
    PropertiesController(AppContext& context, QWidget* area, std::function<bool()> pageShowing,
                         QObject* parent = nullptr);

    [[nodiscard]] PropertiesPage* page() const { return mPage; }
    // The page came to the front: it shows the current picture.
    void pageShown();
    // Fills the page from the current picture, or cleared (several pictures selected).
    void loadFields(FieldsMode mode);
    void saveFields();
    void cancelEdits();
    // The preview opened or closed: while it is open the page shows no sample of its own.
    void setPreviewOpen(bool open);

private:
    [[nodiscard]] bool showing() const;
    // The current picture on the page: its fields, drive, EXIF and sample.
    void showCurrentPicture();
    // Puts the pictures table on the current picture; false when it is not found.
    bool gotoCurrentPicture();
    void fieldChanged(unsigned mark);
    void subjectEdited();
    void commentEdited();
    void rateEdited();
    void showDriveAndExif(Table& pictures);
    void showSample(Table& pictures);

    AppContext& mContext;
    PropertiesPage* mPage;
    std::function<bool()> mShowing;
    bool mPreviewOpen = false;
};

}  // namespace pelorin
