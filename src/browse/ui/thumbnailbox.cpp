#include "browse/ui/thumbnailbox.h"

#include <unistd.h>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "browse/ui/pagetabbar.h"
#include "browse/ui/thumbnailwidget.h"

namespace pelorin {

namespace {

// PELORIN_START_TRACE set: the first page of thumbnails painted tells bench/scale_bench.sh when,
// in ms since the process started (/proc/self/stat field 22, in clock ticks of CLOCK_BOOTTIME);
// "quit" then closes the window as the user would. Nothing happens without the variable.
void traceFirstPage(QWidget* host) {
    static bool traced = false;
    const QByteArray trace = qgetenv("PELORIN_START_TRACE");
    if (trace.isEmpty() || traced) return;
    traced = true;
    QFile f(QStringLiteral("/proc/self/stat"));
    const QByteArray stat = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');  // from field 3
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long nowMs = now.tv_sec * 1000LL + now.tv_nsec / 1000000;
    // -1: no start time to count from, which the bench reports as a failed run.
    const long long ms =
        fields.size() > 19 ? nowMs - fields[19].toLongLong() * 1000 / sysconf(_SC_CLK_TCK) : -1;
    std::fprintf(stderr, "first page drawn %lld\n", ms);
    if (trace == "quit")
        QMetaObject::invokeMethod(
            host->window(), [w = host->window()] { w->close(); }, Qt::QueuedConnection);
}

// Every page is a new box with a new scroll bar, most often in the state of the last one. The
// style's drawing of a tall bar (gradients, row by row) costs as much as the thumbnails of a
// page, so the few last drawings are kept and reused while the drawn state is the same.
class CachedScrollBar : public QScrollBar {
public:
    explicit CachedScrollBar(Qt::Orientation o) : QScrollBar(o) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        if (underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            // Hovered or pressed parts follow the pointer: drawn as they come, not kept.
            QScrollBar::paintEvent(event);
            return;
        }
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        // As QScrollBar draws itself when nothing is hovered or pressed.
        opt.subControls = QStyle::SC_All;
        opt.activeSubControls = QStyle::SC_None;
        const Key key{opt.rect.size(),    opt.state,      opt.activeSubControls, opt.subControls,
                      opt.minimum,        opt.maximum,    opt.sliderPosition,    opt.pageStep,
                      opt.orientation,    opt.upsideDown, opt.direction,         opt.palette,
                      devicePixelRatio(), style()};
        QPainter p(this);
        auto& cache = drawings();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (!(it->first == key)) continue;
            p.drawPixmap(0, 0, it->second);
            // Most recent first.
            std::rotate(cache.begin(), it, std::next(it));
            return;
        }
        QPixmap pm(opt.rect.size() * devicePixelRatio());
        pm.setDevicePixelRatio(devicePixelRatio());
        pm.fill(Qt::transparent);
        {
            QPainter pp(&pm);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &pp, this);
        }
        p.drawPixmap(0, 0, pm);
        cache.insert(cache.begin(), {key, pm});
        if (cache.size() > kKept) cache.pop_back();
    }

private:
    struct Key {
        QSize size;
        QStyle::State state;
        QStyle::SubControls active;
        QStyle::SubControls parts;
        int minimum, maximum, position, pageStep;
        Qt::Orientation orientation;
        bool upsideDown;
        Qt::LayoutDirection direction;
        QPalette palette;  // by value: every widget holds its own copy
        qreal dpr;
        const QStyle* style;
        bool operator==(const Key&) const = default;
    };
    static constexpr size_t kKept = 8;
    static std::vector<std::pair<Key, QPixmap>>& drawings() {
        static std::vector<std::pair<Key, QPixmap>> kept;
        return kept;
    }
};

}  // namespace

// The content of a box. A page's thumbnails are hosted here rather than shown as widgets of
// their own: showing, painting and destroying dozens of child widgets cost more than drawing
// them. The canvas paints them where they are placed, hands them their mouse events as if they
// were shown, and answers tooltip requests with theirs.
class ThumbHost : public QWidget {
public:
    explicit ThumbHost(const std::vector<ThumbnailWidget*>& thumbs) : mThumbs(thumbs) {}

    [[nodiscard]] ThumbnailWidget* thumbAt(QPoint p) const {
        for (ThumbnailWidget* t : mThumbs)
            if (t && t->geometry().contains(p)) return t;
        return nullptr;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        for (ThumbnailWidget* t : mThumbs) {
            if (!t || !e->region().intersects(t->geometry())) continue;
            p.save();
            p.translate(t->pos());
            t->paintOn(p);
            p.restore();
        }
        if (!mThumbs.empty()) traceFirstPage(this);
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            ThumbnailWidget* t = thumbAt(help->pos());
            if (t && !t->toolTip().isEmpty())
                QToolTip::showText(help->globalPos(), t->toolTip(), this, t->geometry());
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }

    void mousePressEvent(QMouseEvent* e) override { forward(e); }
    void mouseMoveEvent(QMouseEvent* e) override { forward(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { forward(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { forward(e); }

private:
    // The thumbnail a button went down on keeps the mouse until every button is up, as a shown
    // widget would.
    // A press always goes to the thumbnail under it: a drag or a pop-up menu takes the release
    // away, and the thumbnail pressed then must not catch the next click.
    void forward(QMouseEvent* e) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            mPressed = thumbAt(e->position().toPoint());
        ThumbnailWidget* t = mPressed ? mPressed.data() : thumbAt(e->position().toPoint());
        if (e->buttons() == Qt::NoButton) mPressed = nullptr;
        if (!t) {
            e->ignore();  // empty space: the box takes it
            return;
        }
        QMouseEvent local(e->type(), e->position() - QPointF(t->pos()), e->scenePosition(),
                          e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                          e->pointingDevice());
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                t->mousePressEvent(&local);
                break;
            case QEvent::MouseMove:
                t->mouseMoveEvent(&local);
                break;
            case QEvent::MouseButtonRelease:
                t->mouseReleaseEvent(&local);
                break;
            case QEvent::MouseButtonDblClick:
                t->mouseDoubleClickEvent(&local);
                break;
            default:
                break;
        }
        e->setAccepted(local.isAccepted());
    }

    const std::vector<ThumbnailWidget*>& mThumbs;
    QPointer<ThumbnailWidget> mPressed;
};

ThumbnailBox::ThumbnailBox(QWidget* parent) : QScrollArea(parent) {
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setTracking(true);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Base);
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    mCanvas = new ThumbHost(mThumbs);
    mCanvas->setObjectName(QStringLiteral("ThumbCanvas"));
    mCanvas->setAutoFillBackground(false);
    setWidget(mCanvas);
    fitCanvas();
}

ThumbnailBox* ThumbnailBox::of(const QWidget* thumb) {
    for (QWidget* p = thumb ? thumb->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* box = qobject_cast<ThumbnailBox*>(p)) return box;
    return nullptr;
}

ThumbnailBox::~ThumbnailBox() = default;

void ThumbnailBox::placeThumb(ThumbnailWidget* thumb, int index) {
    if (!thumb || index < 0) return;
    mColumns = placingColumns(width(), thumb->width());
    // Re-placing after a resize finds the thumbnail at its index, already connected.
    if (thumbAt(index) != thumb) {
        if (thumb->parentWidget() != mCanvas) thumb->setParent(mCanvas);
        thumb->setHosted(true);
        // Never shown, also not when the box shows after it was placed.
        thumb->hide();
        connect(thumb, &ThumbnailWidget::clicked, this, [this, thumb](Qt::KeyboardModifiers m) {
            sampleModifiers(m);
            click(thumb);
        });
        connect(thumb, &ThumbnailWidget::doubleClicked, this, [this, thumb] {
            if (onPreview) onPreview(thumb);
        });
        connect(thumb, &ThumbnailWidget::rightButtonPressed, this, [this, thumb] { rightButtonOn(thumb); });
        connect(thumb, &ThumbnailWidget::dragStarted, this, [this, thumb](QPoint hotSpot) {
            if (onDragStart) onDragStart(thumb, hotSpot);
        });
    }
    if (static_cast<size_t>(index) >= mThumbs.size()) mThumbs.resize(static_cast<size_t>(index) + 1, nullptr);
    mThumbs[static_cast<size_t>(index)] = thumb;
    thumb->setIndex(index);
    const QRect old = thumb->geometry();
    thumb->move(thumbPlace(index, mColumns, thumb->size()));
    fitCanvas();
    mCanvas->update(old);
    thumb->refresh();
}

void ThumbnailBox::relayOut() {
    ThumbnailWidget* first = thumbAt(0);
    if (!first) {
        fitCanvas();
        return;
    }
    if (resizeColumns(width(), first->width()) == mColumns) {
        fitCanvas();
        return;
    }
    const int v = verticalScrollBar()->value();
    const int h = horizontalScrollBar()->value();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    for (size_t i = 0; i < mThumbs.size(); ++i)
        if (mThumbs[i]) placeThumb(mThumbs[i], static_cast<int>(i));
    verticalScrollBar()->setValue(v);
    horizontalScrollBar()->setValue(h);
}

// The content is as wide as the visible area and as high as its lowest thumbnail plus the margin.
void ThumbnailBox::fitCanvas() {
    int bottom = 0;
    for (ThumbnailWidget* t : mThumbs)
        if (t) bottom = std::max(bottom, t->geometry().bottom() + 1 + 5);
    mCanvas->resize(viewport()->width(), std::max(bottom, viewport()->height()));
}

void ThumbnailBox::showLinkCounts(const QList<LinkCounts>& counts) {
    for (ThumbnailWidget* thumb : mThumbs) {
        if (!thumb) continue;
        for (const LinkCounts& c : counts) {
            if (c.fileId != thumb->fileId()) continue;
            ThumbInfo info = thumb->info();
            info.catNum = c.catNum;
            info.persNum = c.persNum;
            thumb->setInfo(info);
            thumb->refresh();
        }
    }
}

ThumbnailWidget* ThumbnailBox::thumbAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= mThumbs.size()) return nullptr;
    return mThumbs[static_cast<size_t>(index)];
}

ThumbnailWidget* ThumbnailBox::thumbAtPoint(QPoint boxPoint) const {
    if (!viewport()->geometry().contains(boxPoint)) return nullptr;
    return static_cast<ThumbHost*>(mCanvas)->thumbAt(mCanvas->mapFrom(this, boxPoint));
}

ThumbnailWidget* ThumbnailBox::currentThumb() const {
    return thumbAt(mCurrent);
}

void ThumbnailBox::clearCurrentThumb() {
    if (ThumbnailWidget* t = currentThumb()) t->setCurrent(false);
    mCurrent = -1;
}

int ThumbnailBox::selectedCount() const {
    return static_cast<int>(std::count_if(mThumbs.begin(), mThumbs.end(),
                                          [](const ThumbnailWidget* t) { return t && t->isSelected(); }));
}

bool ThumbnailBox::applyClick(ThumbnailWidget* thumb) {
    if (!thumb || thumb->isDragging() || thumbAt(thumb->index()) != thumb) return false;
    // The thumbnails hold the selected state; other parts may have changed it since the last click.
    PageSelection sel(thumbCount());
    for (int i = 0; i < thumbCount(); ++i) sel.setSelected(i, thumbAt(i) && thumbAt(i)->isSelected());
    sel.restore(mCurrent, mAnchor);
    const std::vector<int> changed = sel.click(thumb->index(), ctrlDown, shiftDown);
    for (int i : changed)
        if (ThumbnailWidget* t = thumbAt(i)) t->setSelected(sel.isSelected(i));
    if (ThumbnailWidget* old = currentThumb()) old->setCurrent(false);
    mCurrent = sel.current();
    mAnchor = sel.anchor();
    thumb->setCurrent(true);
    thumb->refresh();
    return true;
}

void ThumbnailBox::click(ThumbnailWidget* thumb) {
    if (!thumb) return;
    if (onThumbClick)
        onThumbClick(thumb);
    else
        applyClick(thumb);
}

void ThumbnailBox::removeThumbs(const std::vector<ThumbnailWidget*>& gone) {
    if (gone.empty()) return;
    ThumbnailWidget* current = currentThumb();
    ThumbnailWidget* anchor = thumbAt(mAnchor);
    std::vector<ThumbnailWidget*> kept;
    kept.reserve(mThumbs.size());
    for (ThumbnailWidget* t : mThumbs) {
        if (!t) continue;
        if (std::find(gone.begin(), gone.end(), t) == gone.end()) {
            kept.push_back(t);
            continue;
        }
        if (t == current) current = nullptr;
        if (t == anchor) anchor = nullptr;
        t->hide();
        t->deleteLater();
    }
    mThumbs = std::move(kept);
    mCurrent = -1;
    mAnchor = 0;
    // Already at their new indexes: placing them connects nothing again.
    for (size_t i = 0; i < mThumbs.size(); ++i) {
        ThumbnailWidget* t = mThumbs[i];
        placeThumb(t, static_cast<int>(i));
        if (t == current) mCurrent = static_cast<int>(i);
        if (t == anchor) mAnchor = static_cast<int>(i);
    }
    fitCanvas();
    mCanvas->update();
}

void ThumbnailBox::selectAll() {
    for (ThumbnailWidget* t : mThumbs)
        if (t) t->setSelected(true);
    if (onMultiSelect) onMultiSelect();
}

bool ThumbnailBox::selectByRecordNo(int recNo) {
    for (ThumbnailWidget* t : mThumbs) {
        if (!t || t->recordNo() != recNo) continue;
        if (ThumbnailWidget* old = currentThumb()) old->setCurrent(false);
        mCurrent = t->index();
        t->setCurrent(true);
        click(t);
        return true;
    }
    return false;
}

void ThumbnailBox::sampleModifiers(Qt::KeyboardModifiers m) {
    shiftDown = m.testFlag(Qt::ShiftModifier);
    ctrlDown = m.testFlag(Qt::ControlModifier);
}

bool ThumbnailBox::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            sampleModifiers(static_cast<QInputEvent*>(e)->modifiers());
            break;
        default:
            break;
    }
    return QScrollArea::event(e);
}

// A right click on a thumbnail acts on it, unless it is one of several selected: then the menu
// acts on the whole selection.
void ThumbnailBox::rightButtonOn(ThumbnailWidget* thumb) {
    sampleModifiers(QGuiApplication::keyboardModifiers());
    if (selectedCount() <= 1) click(thumb);
}

void ThumbnailBox::contextMenuEvent(QContextMenuEvent* e) {
    if (!popupMenu) {
        QScrollArea::contextMenuEvent(e);
        return;
    }
    popupMenu->popup(e->globalPos());
    e->accept();
}

void ThumbnailBox::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    QScrollArea::mousePressEvent(e);
}

void ThumbnailBox::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    relayOut();
}

void ThumbnailBox::movePage(int tab) {
    pagedByKeyboard = true;
    // Selecting the tab shows the page; this box is replaced (and disposed of later) meanwhile.
    pageTabs->setCurrentIndex(tab);
}

void ThumbnailBox::clickAndShow(ThumbnailWidget* target) {
    if (!target) return;
    ensureWidgetVisible(target, 0, 0);
    click(target);
}

void ThumbnailBox::keyPressEvent(QKeyEvent* e) {
    ThumbnailWidget* cur = currentThumb();
    if (!cur) {
        // Nothing current yet: any key first takes the thumbnail in the top left corner.
        clickAndShow(thumbAtPoint(QPoint(50, 50)));
        e->accept();
        return;
    }
    const int key = e->key();
    const int tabs = pageTabs ? pageTabs->count() : 0;
    const int tab = pageTabs ? pageTabs->currentIndex() : -1;
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (onPreview) onPreview(cur);
    } else if (key == Qt::Key_PageUp) {
        if (pageTabs && tab > 0) movePage(tab - 1);
    } else if (key == Qt::Key_PageDown) {
        if (pageTabs && tab >= 0 && tab < tabs - 1) movePage(tab + 1);
    } else if (key == Qt::Key_End) {
        if (pageTabs && tabs > 0 && tab != tabs - 1) movePage(tabs - 1);
    } else if (key == Qt::Key_Home) {
        if (pageTabs && tab > 0) movePage(0);
    } else if (key == Qt::Key_Left) {
        clickAndShow(thumbAt(cur->index() - 1));
    } else if (key == Qt::Key_Right) {
        clickAndShow(thumbAt(cur->index() + 1));
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const QPoint topLeft = cur->mapTo(this, QPoint(0, 0));
        const double factor = key == Qt::Key_Up ? -0.5 : 1.5;
        const int dy = static_cast<int>(std::trunc(cur->height() * factor));
        clickAndShow(thumbAtPoint(topLeft + QPoint(0, dy)));
    } else {
        QScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void ThumbnailBox::wheelEvent(QWheelEvent* e) {
    mWheelRest += e->angleDelta().y();
    const int notches = mWheelRest / 120;
    mWheelRest %= 120;
    if (notches == 0) {
        e->accept();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int step = wheelPixels(bar->singleStep());
    bar->setValue(std::clamp(bar->value() - notches * step, 0, bar->maximum()));
    if (fitToScreen) {
        // Forward turns go back through the page, backward turns on.
        const int target = currentThumb() ? mCurrent + (notches > 0 ? -1 : 1) : 0;
        if (ThumbnailWidget* t = thumbAt(target)) click(t);
    }
    e->accept();
}

}  // namespace pelorin
