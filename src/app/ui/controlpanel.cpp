/*
 * Builds the left panel (a title row with a pin over the navigation pages) and moves it between
 * two homes. Pinned, it is the first widget of the splitter; unpinned, it is reparented onto the
 * content widget and laid over its left edge. mWidth carries the width across these moves and into
 * the settings. One event filter, on the whole application and on the content, refits the floating
 * panel to the content, shows it when the mouse nears the left border and hides it over the area
 * given to setHideOver. The pin's checked state decides whether the mouse logic applies.
 */
#include "app/ui/controlpanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/navigationpane.h"

namespace pelorin {

namespace {
// Starting width; kPanelMinWidth is the floor that setNeededWidth and setKeptWidth never go below.
constexpr int kPanelWidth = 209;
constexpr int kPanelMinWidth = 200;
constexpr int kCallDistance = 10;  // the floating panel comes back this close to the left border
// Upper bound for a stored width read back through setKeptWidth.
constexpr int kMaxWidth = 16384;

// The pin's picture: stuck in (docked) or lying flat (floating).
QIcon pinIcon() {
    // Two 16-pixel pictures in one icon: On for the checked (docked) pin and Off for the floating
    // one, so the button swaps them by itself when toggled.
    QIcon icon;
    for (bool in : {true, false}) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
        p.setBrush(QColor(0x5b, 0x9b, 0xd5));
        if (in) {
            p.drawRect(QRectF(5.5, 1.5, 5, 6));
            p.drawLine(QPointF(3, 7.5), QPointF(13, 7.5));
            p.drawLine(QPointF(8, 8), QPointF(8, 14.5));
        } else {
            p.drawRect(QRectF(8.5, 5.5, 6, 5));
            p.drawLine(QPointF(8.5, 3), QPointF(8.5, 13));
            p.drawLine(QPointF(1.5, 8), QPointF(8, 8));
        }
        p.end();
        icon.addPixmap(pm, QIcon::Normal, in ? QIcon::On : QIcon::Off);
    }
    return icon;
}
}  // namespace

// The panel starts as a child of the splitter, so docked() is true from the start and matches the
// pin checked below.
ControlPanel::ControlPanel(QWidget* content, QSplitter* splitter, QWidget* callStrip)
    : QFrame(splitter), mContent(content), mSplitter(splitter), mCallStrip(callStrip), mWidth(kPanelWidth) {
    setObjectName(QStringLiteral("Panel9"));
    setMinimumWidth(kPanelMinWidth);
    setAutoFillBackground(true);  // it floats over the grid when undocked

    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("TitlePanel"));
    title->setAutoFillBackground(true);
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::Window, QColor(0xdb, 0xe7, 0xf3));
    titleColours.setColor(QPalette::WindowText, QColor(0x1f, 0x4e, 0x79));
    title->setPalette(titleColours);
    mTitleImage = new QLabel(title);
    mTitleImage->setObjectName(QStringLiteral("imTitle"));
    mTitleImage->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16));
    mTitle = new QLabel(QStringLiteral("No selection"), title);
    mTitle->setObjectName(QStringLiteral("lTitle"));
    QFont bold = mTitle->font();
    bold.setBold(true);
    mTitle->setFont(bold);
    mPin = new QToolButton(title);
    mPin->setObjectName(QStringLiteral("ClipButton"));
    mPin->setCheckable(true);
    mPin->setChecked(true);
    mPin->setAutoRaise(true);
    mPin->setIcon(pinIcon());
    mPin->setToolTip(QStringLiteral("Hide control panel"));
    // clicked fires only on user presses, so dockingChanged reports the user's choice, while
    // setDocked called from code emits nothing.
    connect(mPin, &QToolButton::clicked, this, [this] {
        setDocked(mPin->isChecked());
        emit dockingChanged(mPin->isChecked());
    });
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(4, 2, 2, 2);
    titleRow->addWidget(mTitleImage);
    titleRow->addWidget(mTitle, 1);
    titleRow->addWidget(mPin);

    mPages = new NavigationPane(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(mPages, 1);

    // The floating panel follows the mouse over the whole window, whichever control is under it;
    // only the application sees every move.
    qApp->installEventFilter(this);
    mContent->installEventFilter(this);
}

ControlPanel::~ControlPanel() {
    qApp->removeEventFilter(this);
}

void ControlPanel::setTitle(const QString& text, const QPixmap& image) {
    mTitle->setText(text);
    mTitleImage->clear();
    mTitleImage->setPixmap(image);
}

void ControlPanel::clearTitle() {
    mTitle->setText(QStringLiteral("No selection"));
    mTitleImage->clear();
}

void ControlPanel::setNeededWidth(int width) {
    // Example: tabs needing 190 pixels with a 1-pixel frame give 190+2+4=196, raised to the 200
    // floor, and mWidth stays 209; at 220 the minimum becomes 226 and mWidth grows to 226.
    setMinimumWidth(std::max(kPanelMinWidth, width + 2 * frameWidth() + 4));
    mWidth = std::max(kPanelWidth, minimumWidth());
}

bool ControlPanel::docked() const {
    return parentWidget() == mSplitter;
}

void ControlPanel::setDocked(bool dock) {
    mPin->setChecked(dock);
    // The docked() checks make a call for the current state only resync the pin, the strip and the
    // stacking.
    if (dock && !docked()) {
        mSplitter->insertWidget(0, this);
        setFrameShape(QFrame::NoFrame);
        show();
        const int total = mSplitter->width();
        // With the splitter 1000 wide and mWidth 209, the sizes are 209 and 791; std::max keeps
        // the second from going negative in a splitter narrower than the panel.
        mSplitter->setSizes({mWidth, std::max(0, total - mWidth)});
    } else if (!dock && docked()) {
        // Taken before reparenting, while width() is still the docked width, so the floating panel
        // keeps it.
        mWidth = std::max(minimumWidth(), width());
        setParent(mContent);           // out of the splitter, over the content
        setFrameShape(QFrame::Panel);  // an edge against the grid it covers
        placeFloating();
        show();
    }
    mCallStrip->setVisible(!dock);  // the strip serves only the floating panel
    raise();
}

int ControlPanel::keptWidth() const {
    return docked() ? width() : mWidth;
}

void ControlPanel::setKeptWidth(int width, int windowWidth) {
    // A stored 100 comes back as the minimum width, 200 or more; anything above kMaxWidth is
    // capped.
    mWidth = std::clamp(width, minimumWidth(), kMaxWidth);
    if (docked())
        mSplitter->setSizes({mWidth, std::max(1, std::max(mSplitter->width(), windowWidth) - mWidth)});
}

void ControlPanel::placeFloating() {
    // Docked, the splitter owns the geometry, so nothing is done.
    if (parentWidget() != mContent) return;
    setGeometry(0, 0, mWidth, mContent->height());
    raise();
}

void ControlPanel::placeAgain() {
    show();
    placeFloating();
    hide();
}

bool ControlPanel::eventFilter(QObject* watched, QEvent* e) {
    // Every content resize refits the floating panel to the new full height.
    if (watched == mContent && e->type() == QEvent::Resize) {
        placeFloating();
    } else if (e->type() == QEvent::MouseMove && !mPin->isChecked() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Moves outside the content's widget tree, such as in other windows or popups, are
        // ignored; the floating panel is a child of the content, so moves over it still count.
        if (w != mContent && !mContent->isAncestorOf(w)) return false;
        const QPoint at = mContent->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        // Example: the mouse 5 pixels from the content's left edge is inside the 10-pixel band and
        // shows the panel; at 10 or more it falls through to the hide test.
        if (at.x() >= 0 && at.x() < kCallDistance) {
            if (!isVisible()) {
                placeFloating();
                show();
            }
        } else if (mHideOver && (w == mHideOver || mHideOver->isAncestorOf(w)) && isVisible()) {
            hide();
        }
    }
    // The base result is returned, so the event is never swallowed and every widget still gets its
    // own moves and resizes.
    return QFrame::eventFilter(watched, e);
}

}  // namespace pelorin
