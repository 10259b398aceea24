#include "catalog/sections/sectiontree.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalog/tables.h"

namespace pelorin {

namespace {

const QString kRootText = QStringLiteral("All");
constexpr QChar kSep = u'\\';
// Wide nodes get a lookup by text; narrow ones are quicker to scan.
constexpr size_t kHashFrom = 16;

// Reports the bar about 256 times per pass: repainting after every one of a million records
// would cost more than the pass itself.
class Reporter {
public:
    Reporter(const TreeProgress& p, int total) : mP(p), mTotal(total), mStep(std::max(1, total / 256)) {
        if (mP.progress) mP.progress(mTotal, 0);
    }
    void done(int n) {
        if (mP.progress && (n % mStep == 0 || n == mTotal)) mP.progress(mTotal, n);
    }
    void finish() {
        if (mP.progress) mP.progress(0, 0);
    }

private:
    const TreeProgress& mP;
    int mTotal, mStep;
};

void setStatus(const TreeProgress& p, const QString& text) {
    if (p.status) p.status(text);
}

QString textOf(Table& t, int f) {
    return QString::fromUtf8(t.textField(f));
}

// Takes `name` apart at "\" below `start`, reusing children of equal text. `made` is told each
// node created, with the accumulated name as its key; the last node reached is returned.
template <typename Made>
TreeNode* walkName(TreeNode* start, const QString& name, const TSectionNodeData& proto, Made&& made) {
    TreeNode* current = start;
    QString acc;
    for (const QString& component : name.split(kSep)) {
        acc = acc.isEmpty() ? component : acc + kSep + component;
        if (TreeNode* found = current->findChild(component)) {
            current = found;
        } else if (!acc.isEmpty()) {
            TSectionNodeData d = proto;
            d.key = acc;
            d.split = true;
            current = current->addChild(component, d);
            made(*current, acc);
        }
    }
    return current;
}

struct DriveInfo {
    QString volumeName;
    int type = -1;
};

QHash<QString, DriveInfo> readDrives(Table& drives) {
    QHash<QString, DriveInfo> out;
    const Table::Bookmark mark = drives.bookmark();
    const int fSerial = drives.fieldNo(u"Serial"), fName = drives.fieldNo(u"VolumeName"),
              fType = drives.fieldNo(u"DriveType");
    for (drives.first(); !drives.eof(); drives.next()) {
        const QString serial = textOf(drives, fSerial);
        if (!out.contains(serial))
            out.insert(serial, {textOf(drives, fName), static_cast<int>(drives.intField(fType))});
    }
    if (mark >= 0) drives.gotoBookmark(mark);
    return out;
}

QHash<int, QString> readDayEvents(Table& events) {
    QHash<int, QString> out;
    const Table::Bookmark mark = events.bookmark();
    const int fId = events.fieldNo(u"CatID"), fName = events.fieldNo(u"Datename");
    for (events.first(); !events.eof(); events.next()) {
        const int id = static_cast<int>(events.intField(fId));
        if (!out.contains(id)) out.insert(id, textOf(events, fName));
    }
    if (mark >= 0) events.gotoBookmark(mark);
    return out;
}

void buildLocation(Catalog& c, TreeNode* root, const TreeProgress& progress) {
    Table& pics = c.pictureTable();
    const QHash<QString, DriveInfo> drives = readDrives(c.driveTable());
    const int fDrive = pics.fieldNo(u"Drive"), fPath = pics.fieldNo(u"Path");
    const RecordLayout& layout = pics.layout();
    const auto fieldText = [&](const uint8_t* rec, int f) {
        return QString::fromUtf8(layout.isNull(rec, f) ? QByteArrayView() : layout.textAt(rec, f));
    };
    Reporter report(progress, pics.recordCount());
    TreeNode* disc = nullptr;
    const uint8_t* last = nullptr;
    int n = 0;
    pics.first();
    // The records' bytes rather than the cursor, as for the dates; the groups as the cursor's
    // group test finds them (a null is its own value).
    pics.forEachVisible([&](const uint8_t* rec) {
        ++n;
        const bool newDisc = !last || layout.compareField(last, rec, fDrive) != 0;
        const bool newFolder = newDisc || layout.compareField(last, rec, fPath) != 0;
        last = rec;
        // Most records start no folder.
        if (!newFolder) {
            report.done(n);
            return;
        }
        if (newDisc) {
            const QString serial = fieldText(rec, fDrive);
            const auto it = drives.constFind(serial);
            // Without a drives record the disc has no name; its serial at least tells discs apart.
            const QString text = it != drives.cend() ? it->volumeName : serial;
            TSectionNodeData d;
            d.level = 1;
            d.key = serial;
            disc = root->addChild(text, d);
            SetNodeIcons(*disc, 1, NodeKind::LocationOrDate, Section::Location,
                         it != drives.cend() ? it->type : -1);
        }
        TSectionNodeData proto;
        proto.level = 2;
        walkName(disc, fieldText(rec, fPath), proto, [](TreeNode& node, const QString&) {
            SetNodeIcons(node, 2, NodeKind::LocationOrDate, Section::Location);
        });
        report.done(n);
    });
    pics.last();  // where the cursor pass used to leave it
    report.finish();
}

QString monthText(int month, const QLocale& locale) {
    const QString name =
        month >= 1 && month <= 12 ? locale.standaloneMonthName(month, QLocale::LongFormat) : QString();
    return name.isEmpty() ? QString::number(month) : name;
}

void buildDate(Catalog& c, TreeNode* root, const TreeProgress& progress, const QLocale& locale) {
    Table& pics = c.pictureTable();
    const QHash<int, QString> events = readDayEvents(c.dayEventTable());
    const int fYear = pics.fieldNo(u"Year"), fMonth = pics.fieldNo(u"Month"), fDay = pics.fieldNo(u"Day");
    const RecordLayout& layout = pics.layout();
    Reporter report(progress, pics.recordCount());
    TreeNode* levelNode[3] = {nullptr, nullptr, nullptr};
    // A field as the group test compares it: a null differs from every value, 0 included.
    struct Part {
        bool null = false;
        int64_t value = 0;
        bool operator==(const Part&) const = default;
    };
    const auto partOf = [&](const uint8_t* rec, int f) {
        return layout.isNull(rec, f) ? Part{true, 0} : Part{false, layout.intAt(rec, f)};
    };
    Part last[3];
    int n = 0;
    pics.first();
    // The records' bytes rather than the cursor: a million cursor steps, each testing its
    // group against the record before, cost more than the GROUP BY of the same index.
    pics.forEachVisible([&](const uint8_t* rec) {
        const Part now[3] = {partOf(rec, fYear), partOf(rec, fMonth), partOf(rec, fDay)};
        int first = n == 0 ? 1 : now[0] != last[0] ? 1 : now[1] != last[1] ? 2 : now[2] != last[2] ? 3 : 0;
        ++n;
        if (first == 0) {
            report.done(n);
            return;
        }
        std::copy(now, now + 3, last);
        const int year = static_cast<int>(now[0].value);
        const int month = static_cast<int>(now[1].value);
        const int day = static_cast<int>(now[2].value);
        for (int level = first; level <= 3; ++level) {
            TSectionNodeData d;
            d.level = level;
            QString text;
            if (level == 1) {
                d.key = text = QString::number(year);
            } else if (level == 2) {
                d.key = QString::number(month);
                text = monthText(month, locale);
            } else {
                d.key = text = QString::number(day);
                const auto it = events.constFind(year * 10000 + month * 100 + day);
                if (it != events.cend()) text += QStringLiteral(". ") + *it;
            }
            TreeNode* parent = level == 1 ? root : levelNode[level - 2];
            levelNode[level - 1] = parent->addChild(text, d);
            SetNodeIcons(*levelNode[level - 1], level, NodeKind::LocationOrDate, Section::Date);
        }
        report.done(n);
    });
    pics.last();  // where the cursor pass used to leave it
    report.finish();
}

// Categories and persons: one pass over the names in name order, adding what is missing.
void addNamedNodes(Catalog& c, Table& t, QStringView nameField, QStringView idField, NodeKind kind,
                   bool distinctOnly, SectionTree& tree, const TreeProgress& progress) {
    c.pictureTable().setIndex(u"ByID");
    ControlsOff off(t);
    t.setIndex(u"ByName");
    if (!tree.root()) tree.addRoot();
    TreeNode* root = tree.root();
    const int fName = t.fieldNo(nameField), fId = t.fieldNo(idField);
    Reporter report(progress, t.recordCount());
    int n = 0;
    for (t.first(); !t.eof(); t.next()) {
        if (!distinctOnly || t.isFirstInGroup(1)) {
            const QString name = textOf(t, fName);
            const int32_t id = static_cast<int32_t>(t.intField(fId));
            TSectionNodeData proto;
            proto.level = 1;
            TreeNode* last = walkName(root, name, proto, [&](TreeNode& node, const QString& acc) {
                node.data.id = acc == name ? id : 0;
                if (kind == NodeKind::Category) SetNodeIcons(node, 1, kind, Section::Categories);
            });
            // A node first made as an intermediate one takes the ID once its own name is added.
            if (last != root && last->data.id == 0 && last->data.key == name) last->data.id = id;
        }
        report.done(++n);
    }
    report.finish();
}

void forEachBelow(TreeNode* node, const std::function<void(TreeNode&)>& fn) {
    for (const auto& child : node->children()) {
        fn(*child);
        forEachBelow(child.get(), fn);
    }
}

}  // namespace

// ---------------------------------------------------------------- sections

QString sectionItemText(Section s) {
    switch (s) {
        case Section::Location:
            return QStringLiteral("ByPath");
        case Section::Date:
            return QStringLiteral("ByDate");
        case Section::Categories:
            return QStringLiteral("ByCategory");
        case Section::Persons:
            return QStringLiteral("ByPerson");
    }
    return {};
}

QString sectionCaption(Section s) {
    switch (s) {
        case Section::Location:
            return QStringLiteral("Location");
        case Section::Date:
            return QStringLiteral("Date");
        case Section::Categories:
            return QStringLiteral("Categories");
        case Section::Persons:
            return QStringLiteral("Persons");
    }
    return {};
}

QString sectionPicIndex(Section s) {
    return s == Section::Location || s == Section::Date ? sectionItemText(s) : QStringLiteral("ByID");
}

// ---------------------------------------------------------------- nodes

int TreeNode::depth() const {
    int d = 0;
    for (const TreeNode* p = mParent; p; p = p->mParent) ++d;
    return d;
}

TreeNode* TreeNode::addChild(const QString& text, const TSectionNodeData& data) {
    return addChild(QString(text), TSectionNodeData(data));
}

TreeNode* TreeNode::addChild(QString&& text, TSectionNodeData&& data) {
    auto node = std::make_unique<TreeNode>();
    node->text = std::move(text);
    node->data = std::move(data);
    return appendChild(std::move(node));
}

TreeNode* TreeNode::appendChild(std::unique_ptr<TreeNode> node) {
    node->mParent = this;
    TreeNode* raw = node.get();
    mChildren.push_back(std::move(node));
    if (mByText && !mByText->contains(raw->text)) mByText->insert(raw->text, raw);
    return raw;
}

void* TreeNode::operator new(std::size_t size) {
    return ::operator new(size);
}

void* TreeNode::operator new(std::size_t, void* room) noexcept {
    return room;
}

void TreeNode::operator delete(TreeNode* node, std::destroying_delete_t) {
    const bool inBlock = node->mInBlock;
    node->~TreeNode();
    if (!inBlock) ::operator delete(node, sizeof(TreeNode));
}

TreeNode* TreeNode::insertChild(int i, std::unique_ptr<TreeNode> node) {
    node->mParent = this;
    TreeNode* raw = node.get();
    mChildren.insert(mChildren.begin() + i, std::move(node));
    // The look-up keeps the first child of each text, which an insertion may change.
    mByText.reset();
    return raw;
}

std::unique_ptr<TreeNode> TreeNode::takeChild(int i) {
    std::unique_ptr<TreeNode> node = std::move(mChildren[static_cast<size_t>(i)]);
    mChildren.erase(mChildren.begin() + i);
    mByText.reset();
    node->mParent = nullptr;
    return node;
}

void TreeNode::setText(const QString& newText) {
    text = newText;
    if (mParent) mParent->mByText.reset();
}

TreeNode* TreeNode::findChild(const QString& text) const {
    if (mChildren.size() < kHashFrom) {
        for (const auto& c : mChildren)
            if (c->text == text) return c.get();
        return nullptr;
    }
    if (!mByText) {
        mByText = std::make_unique<QHash<QString, TreeNode*>>();
        mByText->reserve(static_cast<qsizetype>(mChildren.size()));
        for (const auto& c : mChildren)
            if (!mByText->contains(c->text)) mByText->insert(c->text, c.get());
    }
    return mByText->value(text, nullptr);
}

void TreeNode::sortChildren(const std::function<bool(const TreeNode&, const TreeNode&)>& less) {
    std::stable_sort(
        mChildren.begin(), mChildren.end(),
        [&](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) { return less(*a, *b); });
    for (const auto& c : mChildren) c->sortChildren(less);
}

SectionTree::SectionTree(SectionTree&& other) noexcept
    : mBlock(std::move(other.mBlock)),
      mBlockUsed(std::exchange(other.mBlockUsed, 0)),
      mArrays(std::move(other.mArrays)),
      mRoot(std::move(other.mRoot)) {}

SectionTree& SectionTree::operator=(SectionTree&& other) noexcept {
    if (this != &other) {
        clear();
        mBlock = std::move(other.mBlock);
        mBlockUsed = std::exchange(other.mBlockUsed, 0);
        mArrays = std::move(other.mArrays);
        mRoot = std::move(other.mRoot);
    }
    return *this;
}

void SectionTree::clear() {
    mRoot.reset();
    mArrays.reset();
    mBlock.reset();
    mBlockUsed = 0;
}

TreeNode* SectionTree::addRoot() {
    clear();
    mRoot = std::make_unique<TreeNode>();
    mRoot->text = kRootText;
    return mRoot.get();
}

TreeNode* SectionTree::addRoot(size_t nodes) {
    clear();
    const size_t size = nodes + 1;
    mBlock = std::unique_ptr<TreeNode, BlockFree>(std::allocator<TreeNode>().allocate(size), BlockFree{size});
    // Every node but the root is in one list of children; lists that grow leave their old room.
    mArrays = std::make_unique<std::pmr::monotonic_buffer_resource>(
        2 * nodes * sizeof(std::unique_ptr<TreeNode>) + 64);
    mRoot.reset(new (mBlock.get()) TreeNode(mArrays.get()));
    mRoot->mInBlock = true;
    mBlockUsed = 1;
    mRoot->text = kRootText;
    return mRoot.get();
}

TreeNode* SectionTree::addBlockChild(TreeNode* parent) {
    if (!mBlock || mBlockUsed >= mBlock.get_deleter().size) return nullptr;
    std::unique_ptr<TreeNode> node(new (mBlock.get() + mBlockUsed) TreeNode(mArrays.get()));
    node->mInBlock = true;
    ++mBlockUsed;
    parent->mByText.reset();  // the child's text comes afterwards
    return parent->appendChild(std::move(node));
}

std::vector<const TreeNode*> SectionTree::preorder() const {
    std::vector<const TreeNode*> out;
    if (!mRoot) return out;
    std::vector<const TreeNode*> stack{mRoot.get()};
    while (!stack.empty()) {
        const TreeNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

int SectionTree::nodeCount() const {
    return static_cast<int>(preorder().size());
}

// ---------------------------------------------------------------- icons and order

void SetNodeIcons(TreeNode& node, int level, NodeKind kind, Section section, int driveType) {
    int image = treeimage::Root, selected = treeimage::Root;
    switch (kind) {
        case NodeKind::LocationOrDate:
            if (section == Section::Location && level == 1) {
                switch (driveType) {
                    case 5:
                        image = treeimage::Cdrom;
                        break;
                    case 2:
                        image = treeimage::Removable;
                        break;
                    case 3:
                    case 6:
                        image = treeimage::FixedDisk;
                        break;
                    case 4:
                        image = treeimage::Network;
                        break;
                    default:
                        image = treeimage::Root;
                        break;
                }
                selected = image;
            } else if (section == Section::Location) {
                image = treeimage::FolderClosed;
                selected = treeimage::FolderOpen;
            } else {
                image = selected = treeimage::Calendar;
            }
            break;
        case NodeKind::Category:
            image = treeimage::BookClosed;
            selected = treeimage::BookOpen;
            break;
        case NodeKind::Person:
            image = selected = node.data.singlePerson ? treeimage::SinglePerson : treeimage::PersonGroup;
            break;
    }
    node.image = node.data.image = image;
    node.selectedImage = node.data.selectedImage = selected;
}

int TreeViewCompare(Section section, const TreeNode& a, const TreeNode& b) {
    if (section == Section::Date) return 0;
    return QString::compare(a.text, b.text, Qt::CaseSensitive);
}

void sortTree(SectionTree& tree, Section section) {
    if (!tree.root()) return;
    if (section == Section::Date) return;  // every pair is equal: the building order stays
    tree.root()->sortChildren(
        [section](const TreeNode& a, const TreeNode& b) { return TreeViewCompare(section, a, b) < 0; });
}

// ---------------------------------------------------------------- building

void InitTreeView(Catalog& catalog, Section section, SectionTree& tree, const TreeProgress& progress,
                  const QLocale& locale) {
    tree.clear();
    Table& pics = catalog.pictureTable();
    ControlsOff off(pics);
    pics.cancelRange();
    if (pics.isEmpty()) {
        pics.setIndex(sectionPicIndex(section));
        return;
    }
    switch (section) {
        case Section::Categories:
            InitTreeView_Cat(catalog, tree, progress);
            return;
        case Section::Persons:
            InitTreeView_Person(catalog, tree, progress);
            return;
        case Section::Location:
        case Section::Date:
            break;
    }
    pics.setIndex(sectionItemText(section));
    setStatus(progress, section == Section::Location ? QStringLiteral("Rebuilding the locations tree...")
                                                     : QStringLiteral("Rebuilding the dates tree..."));
    TreeNode* root = tree.addRoot();
    if (section == Section::Location)
        buildLocation(catalog, root, progress);
    else
        buildDate(catalog, root, progress, locale);
    sortTree(tree, section);
    setStatus(progress, QString());
}

void InitTreeView_Cat(Catalog& catalog, SectionTree& tree, const TreeProgress& progress) {
    setStatus(progress, QStringLiteral("Rebuilding the categories tree..."));
    addNamedNodes(catalog, catalog.categoryTable(), u"Category", u"CatID", NodeKind::Category, true, tree,
                  progress);
    sortTree(tree, Section::Categories);
    setStatus(progress, QString());
}

void InitTreeView_Person(Catalog& catalog, SectionTree& tree, const TreeProgress& progress) {
    setStatus(progress, QStringLiteral("Rebuilding the persons tree..."));
    addNamedNodes(catalog, catalog.personTable(), u"Person", u"PersonID", NodeKind::Person, false, tree,
                  progress);
    forEachBelow(tree.root(), [](TreeNode& node) {
        node.data.singlePerson = node.childCount() == 0;
        SetNodeIcons(node, 1, NodeKind::Person, Section::Persons);
    });
    sortTree(tree, Section::Persons);
    setStatus(progress, QString());
}

// ---------------------------------------------------------------- cache files

QString treeFilePath(const QString& albumFolder, Section s) {
    return QDir(albumFolder).filePath(sectionItemText(s) + QStringLiteral(".tre"));
}

QString nodesFilePath(const QString& albumFolder, Section s) {
    return QDir(albumFolder).filePath(sectionItemText(s) + QStringLiteral(".nds"));
}

void deleteTreeCache(const QString& albumFolder, Section s) {
    QFile::remove(nodesFilePath(albumFolder, s));
    QFile::remove(treeFilePath(albumFolder, s));
}

void dropPictureTreeCaches(const QString& albumFolder) {
    deleteTreeCache(albumFolder, Section::Location);
    deleteTreeCache(albumFolder, Section::Date);
}

QStringList rangeKeys(const std::vector<std::pair<int, QString>>& nodeToRoot) {
    if (nodeToRoot.empty()) return {};
    const int n = nodeToRoot.front().first;
    if (n < 1 || n > kMaxRangeKeys) return {};
    QStringList keys(n);
    int before = 0;  // no level met yet: the node itself always counts
    for (const auto& [level, key] : nodeToRoot) {
        if (level != before && level >= 1 && level <= n) keys[level - 1] = key;
        before = level;
    }
    return keys;
}

const TreeNode* findNodeByPath(const SectionTree& tree, const QString& path) {
    const TreeNode* node = tree.root();
    if (!node || path.isEmpty()) return node;
    for (const QString& text : path.split(QLatin1Char('/'))) {
        node = node->findChild(text);
        if (!node) return nullptr;
    }
    return node;
}

namespace {
void putInt32(char* out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

int32_t getInt32(const char* in) {
    return qFromLittleEndian<qint32>(in);
}
}  // namespace

bool packNodeRecord(const TSectionNodeData& d, int image, int selectedImage, char* out) {
    const QByteArray key = d.key.toUtf8();
    if (key.size() > kMaxKeyBytes) return false;
    std::memset(out, 0, kNodeRecordSize);
    putInt32(out, d.level);
    out[4] = static_cast<char>(key.size());
    std::memcpy(out + 5, key.constData(), static_cast<size_t>(key.size()));
    out[260] = d.split ? 1 : 0;
    out[261] = d.singlePerson ? 1 : 0;
    putInt32(out + 264, image);
    putInt32(out + 268, selectedImage);
    putInt32(out + 272, d.id);
    return true;
}

namespace {

// Room for the strings of a loaded tree, many to one allocation: each string shares its piece of
// a chunk and keeps the chunk alive as a copy would, so a large tree costs a few dozen
// allocations, and as few frees, instead of one per node. A chunk is counted for as many strings
// as it can hold when it is made, and the count is put right when the next one is: a count per
// string would be an atomic operation per string, which waits for every write before it.
class StringRoom {
public:
    StringRoom() = default;
    StringRoom(const StringRoom&) = delete;
    StringRoom& operator=(const StringRoom&) = delete;
    ~StringRoom() { settle(); }

    // Room for `n` characters (more than 0), as a string of its own; they are written through
    // `chars`, not through the string, whose data() would copy what it shares.
    QString take(qsizetype n, char16_t*& chars) {
        if (mLeft < n + 1) newChunk(n + 1);
        char16_t* at = mFree;
        at[n] = u'\0';  // as every string's buffer ends, for what reads it as a C string
        mFree += n + 1;
        mLeft -= n + 1;
        chars = at;
        return share(at, n);
    }

    // The last `n` characters of `s`, the string take made last, as a string that shares them; a
    // change to either copies it first. Any other string gives a copy.
    QString tail(QString& s, qsizetype n) {
        QString::DataPointer& whole = s.data_ptr();
        const char16_t* end = whole.data() + whole.size;
        if (whole.d_ptr() && whole.d_ptr() == mChunk.data_ptr().d_ptr() && mSpare > 0)
            return share(const_cast<char16_t*>(end - n), n);
        return s.right(n);
    }

private:
    static constexpr qsizetype kMaxChunk = 32 * 1024;

    QString share(char16_t* at, qsizetype n) {
        --mSpare;
        return QString(QString::DataPointer(mChunk.data_ptr().d_ptr(), at, n));
    }

    void newChunk(qsizetype atLeast) {
        settle();
        mSize = std::min<qsizetype>(mSize * 2, kMaxChunk);
        mChunk = QString(std::max(mSize, atLeast), Qt::Uninitialized);
        mFree = reinterpret_cast<char16_t*>(mChunk.data());
        mLeft = mChunk.size();
        // Each string takes two characters at least, and may have a tail made from it.
        mSpare = mLeft;
        mChunk.data_ptr().d_ptr()->ref_.fetchAndAddOrdered(static_cast<int>(mSpare));
    }

    // Drops the count of the strings the chunk did not hold; its own keeps it alive meanwhile.
    void settle() {
        if (mSpare > 0) mChunk.data_ptr().d_ptr()->ref_.fetchAndSubOrdered(static_cast<int>(mSpare));
        mSpare = 0;
    }

    QString mChunk;  // the chunk being filled
    char16_t* mFree = nullptr;
    qsizetype mLeft = 0;
    qsizetype mSpare = 0;   // strings counted in the chunk's count and not yet made
    qsizetype mSize = 512;  // of the last chunk made: a small tree takes little
};

// ASCII bytes into `out`, widened and tested in one pass: a large tree's keys and texts all come
// here; the string is made in `room` when one is given. False, with `out` unchanged, when a byte
// is not ASCII.
bool readAscii(const char* p, qsizetype n, QString& out, StringRoom* room = nullptr) {
    if (n == 0) {
        out = QString::fromLatin1(p, 0);
        return true;
    }
    char16_t* to = nullptr;
    QString s;
    if (room) {
        s = room->take(n, to);  // left unused when the bytes are not ASCII
    } else {
        s = QString(n, Qt::Uninitialized);
        to = reinterpret_cast<char16_t*>(s.data());
    }
    uint8_t any = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen at a time: a large tree's keys make up most of what a load writes.
    const __m128i zero = _mm_setzero_si128();
    __m128i high = zero;
    const auto widen16 = [&](qsizetype at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        high = _mm_or_si128(high, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 8), _mm_unpackhi_epi8(bytes, zero));
    };
    if (n >= 16) {
        for (; i + 16 <= n; i += 16) widen16(i);
        if (i < n) widen16(n - 16);  // the last sixteen, overlapping what is done
        i = n;
    }
    if (_mm_movemask_epi8(high) != 0) return false;
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<uint8_t>(p[i]);
        any |= c;
        to[i] = c;
    }
    if (any >= 0x80) return false;
    out = std::move(s);
    return true;
}

// The fields of a record but its key.
bool unpackNodeFields(const char* in, TSectionNodeData& d) {
    const auto flag = [](char c) { return c == 0 || c == 1; };
    if (!flag(in[260]) || !flag(in[261])) return false;
    d.level = getInt32(in);
    d.split = in[260] == 1;
    d.singlePerson = in[261] == 1;
    d.image = getInt32(in + 264);
    d.selectedImage = getInt32(in + 268);
    d.id = getInt32(in + 272);
    return true;
}

// `ascii` tells whether the key was ASCII.
bool unpackNodeKey(const char* in, QString& key, bool* ascii = nullptr, StringRoom* room = nullptr) {
    const int n = static_cast<uint8_t>(in[4]);
    // Most keys are ASCII, which needs no decoder.
    const bool plain = readAscii(in + 5, n, key, room);
    if (ascii) *ascii = plain;
    if (plain) return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    key = utf8.decode(QByteArrayView(in + 5, n));
    return !utf8.hasError();
}

}  // namespace

bool unpackNodeRecord(const char* in, TSectionNodeData& d) {
    QString key;
    if (!unpackNodeKey(in, key) || !unpackNodeFields(in, d)) return false;
    d.key = std::move(key);
    return true;
}

QByteArray treeText(const SectionTree& tree) {
    QByteArray out;
    for (const TreeNode* n : tree.preorder()) {
        out.append(n->depth(), '\t');
        out.append(n->text.toUtf8());
        out.append("\r\n");
    }
    return out;
}

namespace {

// A text the ".tre" form reads back as it was written.
bool fitsTreLine(const QString& text) {
    if (text.startsWith(u' ') || text.startsWith(u'\t')) return false;
    return !text.contains(u'\r') && !text.contains(u'\n');
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    if (error) *error = path + QStringLiteral(": ") + f.errorString();
    return false;
}

// Whether a loaded node has the shape its section gives it; a pair of files from another
// section, or an old pair that no longer matches its ".tre", fails here.
bool plausible(Section s, const TreeNode& node, int depth) {
    const TSectionNodeData& d = node.data;
    if (d.image < 0 || d.image >= treeimage::Count || d.selectedImage < 0 ||
        d.selectedImage >= treeimage::Count)
        return false;
    bool splitExpected = true;
    switch (s) {
        case Section::Location:
            if (d.level != (depth == 1 ? 1 : 2) || d.id != 0) return false;
            splitExpected = depth > 1;
            break;
        case Section::Date:
            if (d.level != depth || depth > 3 || d.id != 0) return false;
            splitExpected = false;
            break;
        case Section::Categories:
        case Section::Persons:
            if (d.level != 1) return false;
            break;
    }
    if (d.split != splitExpected) return false;
    if (!d.split) return true;
    // A split node's key is its parent's key and its own text, or its text alone below a node
    // that was not split.
    const TreeNode* parent = node.parent();
    const bool parentSplit = parent && parent->parent() && parent->data.split;
    if (!parentSplit) return d.key == node.text;
    // Compared in pieces: joining them would cost an allocation per node of a large tree.
    const QStringView key(d.key), parentKey(parent->data.key), text(node.text);
    const auto same = [](QStringView a, QStringView b) {  // b no shorter; often a's own buffer
        return a.utf16() == b.utf16() || std::equal(a.utf16(), a.utf16() + a.size(), b.utf16());
    };
    return key.size() == parentKey.size() + 1 + text.size() && key[parentKey.size()] == kSep &&
           same(parentKey, key.first(parentKey.size())) && same(text, key.last(text.size()));
}

}  // namespace

CacheResult SaveTreeNodes(const SectionTree& tree, const QString& albumFolder, Section s, QString* error) {
    // The ".nds" goes first, so that a write cut short leaves no pair that looks whole.
    deleteTreeCache(albumFolder, s);
    if (tree.isEmpty()) return CacheResult::Done;
    const std::vector<const TreeNode*> nodes = tree.preorder();
    QByteArray records(static_cast<qsizetype>(nodes.size() - 1) * kNodeRecordSize, '\0');
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TreeNode* n = nodes[i];
        if (!fitsTreLine(n->text)) return CacheResult::Untrusted;
        if (i == 0) continue;
        char* out = records.data() + static_cast<qsizetype>(i - 1) * kNodeRecordSize;
        if (!packNodeRecord(n->data, n->image, n->selectedImage, out)) return CacheResult::Untrusted;
    }
    if (!writeWhole(treeFilePath(albumFolder, s), treeText(tree), error) ||
        !writeWhole(nodesFilePath(albumFolder, s), records, error)) {
        deleteTreeCache(albumFolder, s);
        return CacheResult::Failed;
    }
    return CacheResult::Done;
}

CacheResult LoadTreeNodes(SectionTree& tree, const QString& albumFolder, Section s) {
    tree.clear();
    QFile tre(treeFilePath(albumFolder, s)), nds(nodesFilePath(albumFolder, s));
    if (!tre.exists() || !nds.exists()) return CacheResult::Missing;
    if (!tre.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !nds.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return CacheResult::Untrusted;
    // Both files are read, not mapped: a mapped file that another process cuts short faults
    // its reader.
    const QByteArray treBytes = tre.readAll();
    if (tre.error() != QFileDevice::NoError) return CacheResult::Untrusted;
    QByteArrayView bytes(treBytes);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);  // as a decoder skips it
    if (!bytes.endsWith("\r\n")) return CacheResult::Untrusted;

    const qint64 ndsSize = nds.size();
    // As many nodes as records, and no more than the lines can be: the size is a damaged file's too.
    if (ndsSize % kNodeRecordSize != 0 || ndsSize / kNodeRecordSize > bytes.size() / 2)
        return CacheResult::Untrusted;
    const auto nodes = static_cast<size_t>(ndsSize / kNodeRecordSize);

    // The records a few hundred at a time, into a buffer that stays in the processor's cache
    // until they are used: read whole, a large tree's records would have left it by then.
    constexpr qsizetype kRecordsPerRead = 256;
    QByteArray records(kRecordsPerRead * kNodeRecordSize, Qt::Uninitialized);
    qsizetype nextRecord = 0, recordsRead = 0;
    size_t recordsLeft = nodes;
    // A text goes through a decoder only when it is not ASCII; a BOM inside the file is text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    StringRoom room;
    SectionTree loaded;
    TreeNode* root = loaded.addRoot(nodes);
    std::vector<TreeNode*> parents;  // the chain of nodes above the next one
    for (qsizetype from = 0; from < bytes.size();) {
        const auto* lf = static_cast<const char*>(
            std::memchr(bytes.data() + from, '\n', static_cast<size_t>(bytes.size() - from)));
        const qsizetype end = lf - bytes.data();
        if (end == from || bytes[end - 1] != '\r') return CacheResult::Untrusted;  // a LF without its CR
        qsizetype depth = 0;
        while (bytes[from + depth] == '\t' || bytes[from + depth] == ' ') ++depth;  // the CR stops it
        const QByteArrayView textBytes = bytes.sliced(from + depth, end - 1 - from - depth);
        from = end + 1;
        if (parents.empty()) {
            if (depth != 0 || textBytes != QByteArrayView("All")) return CacheResult::Untrusted;
            parents.push_back(root);
            continue;
        }
        if (depth < 1 || static_cast<size_t>(depth) > parents.size()) return CacheResult::Untrusted;
        parents.resize(static_cast<size_t>(depth));
        if (nextRecord == recordsRead) {
            const auto n = static_cast<qsizetype>(std::min<size_t>(kRecordsPerRead, recordsLeft));
            if (n == 0) return CacheResult::Untrusted;  // more lines than records
            if (nds.read(records.data(), n * kNodeRecordSize) != n * kNodeRecordSize)
                return CacheResult::Untrusted;  // cut short since its size was taken
            recordsLeft -= static_cast<size_t>(n);
            nextRecord = 0;
            recordsRead = n;
        }
        const char* in = records.constData() + nextRecord++ * kNodeRecordSize;
        TreeNode* node = loaded.addBlockChild(parents.back());
        TSectionNodeData& d = node->data;
        bool asciiKey = false;
        if (!unpackNodeKey(in, d.key, &asciiKey, &room)) return CacheResult::Untrusted;
        // A text that ends an ASCII key (a folder's name, a year) shares the key's characters.
        const qsizetype keyBytes = static_cast<uint8_t>(in[4]);
        const qsizetype n = textBytes.size();
        if (asciiKey && n <= keyBytes &&
            std::memcmp(in + 5 + keyBytes - n, textBytes.data(), static_cast<size_t>(n)) == 0) {
            node->text = room.tail(d.key, n);
        } else if (!readAscii(textBytes.data(), n, node->text, &room)) {
            node->text = utf8.decode(textBytes);
            if (utf8.hasError()) return CacheResult::Untrusted;
        }
        if (!unpackNodeFields(in, d)) return CacheResult::Untrusted;
        node->image = d.image;
        node->selectedImage = d.selectedImage;
        if (!plausible(s, *node, static_cast<int>(depth))) return CacheResult::Untrusted;
        parents.push_back(node);
    }
    if (parents.empty() || recordsLeft != 0 || nextRecord != recordsRead) return CacheResult::Untrusted;
    char more = 0;
    if (nds.read(&more, 1) != 0) return CacheResult::Untrusted;  // grown since its size was taken
    tree = std::move(loaded);
    return CacheResult::Done;
}

bool openSectionTree(Catalog& catalog, const QString& albumFolder, Section s, SectionTree& tree,
                     const TreeProgress& progress, const QLocale& locale) {
    catalog.pictureTable().setIndex(sectionPicIndex(s));
    if (LoadTreeNodes(tree, albumFolder, s) == CacheResult::Done) return true;
    InitTreeView(catalog, s, tree, progress, locale);
    SaveTreeNodes(tree, albumFolder, s);
    return false;
}

}  // namespace pelorin
