#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class QPainter;

#include "browse/thumbinfo.h"
#include "browse/thumblayout.h"
#include "catalog/pictures/ui/thumbface.h"

namespace pelorin {

// One picture of a thumbnail box in the simple style: the picture centred in a square cell,
// a one-line caption below it (both drawn by its ThumbFace), indicator badges along the cell's
// bottom, and a wide highlight frame when selected. It only holds and paints its values; the
// box places it, keeps the current thumbnail and the selection count, and answers its mouse
// signals. Colours come from the palette (Highlight, Dark for the thin frame, WindowText,
// Midlight for the card cell), the caption font is the widget's font. Takes no keyboard focus:
// the box has it.
class ThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    // Cell size 100, no picture, empty values, not selected.
    explicit ThumbnailWidget(QWidget* parent = nullptr);

    // Sets the cell size and the control's fixed size (S + 6 by S + 34; a card S + 156 by
    // S + 6). A picture larger than the new cell is scaled again from the one given.
    void setCellSize(int size);
    [[nodiscard]] int cellSize() const { return mFace.cellSize(); }

    // Takes a picture, scaled to fit the cell when larger; a null image leaves the cell empty.
    void setImage(const QImage& image);
    // The picture as shown (after scaling).
    [[nodiscard]] const QImage& image() const { return mFace.image(); }

    // Takes the display values; the hint becomes the tooltip. Repaints.
    void setInfo(const ThumbInfo& info);
    [[nodiscard]] const ThumbInfo& info() const { return mInfo; }

    // The selected state; a change emits selectedChanged and repaints.
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return mSelected; }

    // Values the box keeps in each thumbnail; not painted.
    void setCurrent(bool current) { mCurrent = current; }
    [[nodiscard]] bool isCurrent() const { return mCurrent; }
    void setFileId(int id) { mFileId = id; }
    [[nodiscard]] int fileId() const { return mFileId; }
    void setRecordNo(int recNo) { mRecordNo = recNo; }
    [[nodiscard]] int recordNo() const { return mRecordNo; }
    void setPosition(int position) { mPosition = position; }  // in the selection, from 1
    [[nodiscard]] int position() const { return mPosition; }
    void setIndex(int index) { mIndex = index; }  // on the page, from 0
    [[nodiscard]] int index() const { return mIndex; }
    void setDragging(bool dragging) { mDragging = dragging; }
    [[nodiscard]] bool isDragging() const { return mDragging; }

    // A hosted thumbnail is never shown itself: the widget that holds it draws it with paintOn
    // and hands it its mouse events (see ThumbHost). Its repaints then go to that widget.
    void setHosted(bool hosted) { mHosted = hosted; }
    [[nodiscard]] bool isHosted() const { return mHosted; }
    // Paints the control with the painter's origin at its top left corner.
    void paintOn(QPainter& p) { paintContent(p); }
    // update() that reaches the screen for a hosted thumbnail too.
    void refresh();

    [[nodiscard]] ThumbStyle style() const { return mStyle; }
    // The badge font: Tahoma at 7 points, or a small sans font where Tahoma is missing.
    [[nodiscard]] static QFont badgeFont();

signals:
    void selectedChanged(bool selected);
    // Left button pressed and released on the control, not as part of a drag or double click.
    void clicked(Qt::KeyboardModifiers modifiers);
    void doubleClicked();
    // Right button pressed; the context menu event then goes on to the parent.
    void rightButtonPressed(QPoint globalPos);
    // The left button moved the platform's drag distance away from where it was pressed;
    // hotSpot is the press point in the control. Once per press; no click follows.
    void dragStarted(QPoint hotSpot);

protected:
    ThumbnailWidget(ThumbStyle style, QWidget* parent);

    virtual void paintContent(QPainter& p);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void paintFrame(QPainter& p) const;
    void paintPicture(QPainter& p) const;
    void paintIndicators(QPainter& p) const;

private:
    friend class ThumbHost;
    static QPixmap badgeSprite(const Badge& b, int textTop, qreal dpr);

    ThumbStyle mStyle;
    ThumbFace mFace;
    ThumbInfo mInfo;
    bool mSelected = false;
    bool mHosted = false;
    bool mCurrent = false;
    bool mDragging = false;
    int mFileId = 0;
    int mRecordNo = 0;
    int mPosition = 0;
    int mIndex = 0;
    // Mouse gesture: left press point, and whether it became a drag or a double click.
    QPoint mPressPos;
    bool mLeftDown = false;
    bool mDragEmitted = false;
    bool mInDoubleClick = false;
};

// The card style: picture on the left; bold caption, grey date and the wrapped comment on the
// right.
class CardThumbnailWidget : public ThumbnailWidget {
    Q_OBJECT
public:
    explicit CardThumbnailWidget(QWidget* parent = nullptr);

protected:
    void paintContent(QPainter& p) override;
};

}  // namespace pelorin
