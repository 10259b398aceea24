/*
 * Tests for saving the properties panel's fields: value conversions, the save of one picture,
 * marked saves, re-dating of links, text and date limits, argument parsing, and the `set` command
 * line tool. Each test builds a fresh sandbox album with `fillAlbum` and writes it to disk.
 * Results are checked through a second catalog from `reopen`, so only what reached the files
 * counts. The order is always a save on a positioned record, then `finishFieldsSave`, then the
 * reopen. The last test runs a helper process and kills it right after its save, to show the files
 * already hold the change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <signal.h>

#include "annotate/fields.h"
#include "annotate/fieldsargs.h"
#include "app/appsession.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "support/clirun.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin {
namespace {

using test::Sandbox;
using test::writeAll;

// Not a global: the conversion's origin date is itself a global of another unit.
double june2005() {
    // Picture n gets this value plus n−100 days, so 101 is a day after it and 103 three days.
    return toCatalogDate(QDateTime(QDate(2005, 6, 12), QTime(10, 30)));
}

// Pictures 101, 102 and 103 with distinct values in every panel field; 101 has two category links
// and a person link, 102 one category link.
void fillAlbum(Catalog& c) {
    // A rate of 0 leaves the field unset, so picture 101 starts with a null rate.
    struct Pic {
        int id;
        const char* subject;
        int rate;  // 0: null
        bool priv;
        int iconType;
    } pics[] = {{101, "first", 0, false, 0}, {102, "second", 4, true, 2}, {103, "", 2, false, 1}};
    for (const Pic& p : pics) {
        Table& t = c.pictureTable();
        t.append();
        t.setField(u"FileID", p.id);
        t.setField(u"FileName", QStringLiteral("img%1.jpg").arg(p.id));
        t.setField(u"Subject", QString::fromLatin1(p.subject));
        t.setField(u"Comment", QStringLiteral("comment %1").arg(p.id));
        // Links below take the same offset from their source, so a picture's links start with its
        // own DateTime.
        t.setField(u"DateTime", Value::dateTime(june2005() + p.id - 100));
        if (p.rate) t.setField(u"Rate", p.rate);
        t.setField(u"Private", p.priv);
        t.setField(u"IconType", p.iconType);
        t.post();
    }
    // Each row is {Type, Source, Dest}: picture 101 gets three links and 102 one, and 103 none.
    const int links[][3] = {{10, 101, 5}, {10, 101, 6}, {20, 101, 7}, {10, 102, 5}};
    for (const auto& l : links) {
        c.linkTable().append();
        c.linkTable().setField(u"Type", l[0]);
        c.linkTable().setField(u"Source", l[1]);
        c.linkTable().setField(u"Dest", l[2]);
        c.linkTable().setField(u"Sort", Value::dateTime(june2005() + l[1] - 100));
        c.linkTable().post();
    }
}

// The constructor writes the filled album, so every later reopen starts from this baseline.
struct Album {
    Sandbox box;
    Catalog catalog;
    Album() {
        catalog.openAlbum(box.path());
        fillAlbum(catalog);
        EXPECT_TRUE(catalog.writeChanged().isEmpty());
    }
    // A second catalog reading the files as a crash would leave them.
    std::unique_ptr<Catalog> reopen() const {
        auto c = std::make_unique<Catalog>();
        EXPECT_TRUE(c->openAlbum(box.path()).isEmpty());
        return c;
    }
};

// Moves the picture table's cursor to the record; `saveCurrentFields` and `loadFields` act on that
// record, so this must come first.
bool findPicture(Catalog& c, int id) {
    c.pictureTable().setIndex(u"ByID");
    return c.pictureTable().findKey({Value(id)});
}

// Walks the whole link table in its current order and collects the Sort value of every link from
// `source`.
std::vector<double> linkDates(Catalog& c, int source) {
    std::vector<double> out;
    Table& l = c.linkTable();
    for (l.first(); !l.eof(); l.next())
        if (l.field(u"Source").toInt() == source) out.push_back(l.field(u"Sort").toDateTime());
    return out;
}

// Ratings: index 0 and anything outside 1..5 store null, and null, 0 or a damaged value read back
// as index 0. Dates: 1899-12-31 06:00 gives 1.25, one day past the origin plus a quarter day.
TEST(Fields, RateAndKindConversions) {
    EXPECT_TRUE(rateValue(0).isNull());
    EXPECT_EQ(rateValue(3).toInt(), 3);
    EXPECT_TRUE(rateValue(6).isNull());
    EXPECT_EQ(rateIndexOf(Value()), 0);
    EXPECT_EQ(rateIndexOf(Value(5)), 5);
    EXPECT_EQ(rateIndexOf(Value(0)), 0);
    EXPECT_EQ(rateIndexOf(Value(9)), 0);  // a damaged value shows blank, not a crash
    EXPECT_EQ(iconTypeIndexOf(Value()), 0);
    EXPECT_EQ(iconTypeIndexOf(Value(2)), 2);
    EXPECT_EQ(iconTypeIndexOf(Value(7)), 0);
    EXPECT_DOUBLE_EQ(panelDateTime(QDate(1899, 12, 31), QTime(6, 0)), 1.25);
    EXPECT_DOUBLE_EQ(panelDateTime(QDate(1899, 12, 31), QTime()), 1.0);
}

// The new date differs from the stored one (june2005()+2), so `dateChanged` is set. The date is
// also written apart as Year, Month and Day.
TEST(Fields, SaveOfOnePictureWritesAllSixFieldsToTheFilesAtOnce) {
    Album a;
    ASSERT_TRUE(findPicture(a.catalog, 102));
    FieldValues v;
    v.subject = QStringLiteral("new subject");
    v.comment = QStringLiteral("line one\nline two");
    v.date = QDate(2004, 12, 31);
    v.time = QTime(23, 59);
    v.isPrivate = false;
    v.rateIndex = 0;
    v.iconType = 1;
    const FieldsSaved s = saveCurrentFields(a.catalog, v, MarkAll);
    ASSERT_TRUE(s.saved) << s.error.toStdString();
    EXPECT_TRUE(s.dateChanged);
    EXPECT_TRUE(finishFieldsSave(a.catalog, a.box.path(), s.dateChanged).isEmpty());

    auto back = a.reopen();
    ASSERT_TRUE(findPicture(*back, 102));
    Table& t = back->pictureTable();
    EXPECT_EQ(t.field(u"Subject").toText(), "new subject");
    EXPECT_EQ(t.field(u"Comment").toText(), "line one\nline two");
    EXPECT_EQ(t.field(u"Year").toInt(), 2004);
    EXPECT_EQ(t.field(u"Month").toInt(), 12);
    EXPECT_EQ(t.field(u"Day").toInt(), 31);
    EXPECT_EQ(fromCatalogDate(t.field(u"DateTime").toDateTime()), QDateTime(QDate(2004, 12, 31), QTime(23, 59)));
    EXPECT_FALSE(t.field(u"Private").toBool());
    EXPECT_TRUE(t.field(u"Rate").isNull()) << "rate index 0 must store null, not 0";
    EXPECT_EQ(t.field(u"IconType").toInt(), 1);
    const FieldValues loaded = loadFields(t);
    EXPECT_EQ(loaded.rateIndex, 0);
    EXPECT_EQ(loaded.time, QTime(23, 59));
}

// Only the comment is marked, so the default empty subject, blank rate and the 2020 date must
// reach no record. `dateChanged` stays false because the date is not marked.
TEST(Fields, MarkedSaveWritesOnlyTheMarkedFields) {
    Album a;
    FieldValues v;  // cleared mode: empty texts, blank rate, Default kind
    v.comment = QStringLiteral("shared comment");
    v.date = QDate(2020, 1, 1);
    for (int id : {101, 102, 103}) {
        ASSERT_TRUE(findPicture(a.catalog, id));
        const FieldsSaved s = saveCurrentFields(a.catalog, v, MarkComment);
        ASSERT_TRUE(s.saved);
        EXPECT_FALSE(s.dateChanged);
    }
    // One finish after the three saves writes all three records.
    ASSERT_TRUE(finishFieldsSave(a.catalog, a.box.path(), false).isEmpty());
    auto back = a.reopen();
    const struct {
        int id;
        const char* subject;
        int rateIndex;
        bool priv;
        int iconType;
    } expected[] = {{101, "first", 0, false, 0}, {102, "second", 4, true, 2}, {103, "", 2, false, 1}};
    for (const auto& e : expected) {
        ASSERT_TRUE(findPicture(*back, e.id));
        const FieldValues f = loadFields(back->pictureTable());
        EXPECT_EQ(f.comment, "shared comment") << e.id;
        EXPECT_EQ(f.subject, QString::fromLatin1(e.subject)) << e.id;
        EXPECT_EQ(f.rateIndex, e.rateIndex) << e.id;
        EXPECT_EQ(f.isPrivate, e.priv) << e.id;
        EXPECT_EQ(f.iconType, e.iconType) << e.id;
        // DateTime is untouched: still june2005()+id−100.
        EXPECT_DOUBLE_EQ(back->pictureTable().field(u"DateTime").toDateTime(), june2005() + e.id - 100)
            << e.id;
    }
}

// After the save only the ByDate cache pair is gone and the ByPath pair stays. The links table
// keeps its index and filter, and its two visible rows are the Type=10, Dest=5 links of 101 and
// 102. After reopening, all three links of 101 carry the new date.
TEST(Fields, ChangedDateRedatesTheLinksAndDropsTheDateTreeCache) {
    Album a;
    const QDir album(a.box.path());
    for (const char* f : {"ByDate.tre", "ByDate.nds", "ByPath.tre", "ByPath.nds"})
        ASSERT_TRUE(writeAll(album.filePath(QLatin1String(f)), "cache"));
    // The selection leaves the links table on another order with a filter that hides one of
    // picture 101's links: the re-dating must still reach it and put both back.
    Table& links = a.catalog.linkTable();
    links.setIndex(u"BySort");
    ASSERT_TRUE(links.setFilter(QStringLiteral("Type=10 AND Dest=5")));
    links.setFiltered(true);

    ASSERT_TRUE(findPicture(a.catalog, 101));
    FieldValues v = loadFields(a.catalog.pictureTable());
    v.date = QDate(2010, 3, 4);
    v.time = QTime(5, 6, 7);
    const FieldsSaved s = saveCurrentFields(a.catalog, v, MarkAll);
    ASSERT_TRUE(s.saved && s.dateChanged);
    EXPECT_EQ(links.indexName(), "BySort");
    EXPECT_TRUE(links.filtered());
    EXPECT_EQ(links.recordCount(), 2);
    ASSERT_TRUE(finishFieldsSave(a.catalog, a.box.path(), s.dateChanged).isEmpty());
    EXPECT_FALSE(album.exists("ByDate.tre"));
    EXPECT_FALSE(album.exists("ByDate.nds"));
    EXPECT_TRUE(album.exists("ByPath.tre"));

    auto back = a.reopen();
    // Built with the same conversion the panel uses, so the links must equal it exactly.
    const double want = panelDateTime(QDate(2010, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(linkDates(*back, 101), (std::vector<double>{want, want, want}));
    EXPECT_EQ(linkDates(*back, 102), (std::vector<double>{june2005() + 2}));  // another picture's link
}

// Only the subject changes and the loaded date is saved back as it was, so the save marks no link
// change and the cache files survive the finish.
TEST(Fields, UnchangedDateTouchesNeitherLinksNorCache) {
    Album a;
    const QDir album(a.box.path());
    ASSERT_TRUE(writeAll(album.filePath("ByDate.tre"), "cache"));
    ASSERT_TRUE(writeAll(album.filePath("ByDate.nds"), "cache"));
    ASSERT_TRUE(findPicture(a.catalog, 101));
    FieldValues v = loadFields(a.catalog.pictureTable());
    v.subject = QStringLiteral("changed");
    const FieldsSaved s = saveCurrentFields(a.catalog, v, MarkAll);
    ASSERT_TRUE(s.saved);
    EXPECT_FALSE(s.dateChanged);
    EXPECT_FALSE(a.catalog.linkTable().modified());
    ASSERT_TRUE(finishFieldsSave(a.catalog, a.box.path(), s.dateChanged).isEmpty());
    EXPECT_TRUE(album.exists("ByDate.tre"));
    EXPECT_TRUE(album.exists("ByDate.nds"));
}

// Quotes, surrounding blanks, SQL-like text, a subject of exactly the limit length and non-Latin
// characters must all come back unchanged. The limit itself is accepted.
TEST(Fields, OddTextsAreStoredAsTyped) {
    const QString texts[] = {
        QStringLiteral("O'Brien's \"best\" day"),
        QStringLiteral("  blanks around  "),
        QStringLiteral("'; DROP TABLE Pictures; --"),
        QString(kSubjectMaxChars, QLatin1Char('s')),
        QStringLiteral("Zürich – 東京"),
    };
    Album a;
    for (const QString& text : texts) {
        ASSERT_TRUE(findPicture(a.catalog, 103));
        FieldValues v = loadFields(a.catalog.pictureTable());
        v.subject = text;
        v.comment = text + text;
        ASSERT_TRUE(saveCurrentFields(a.catalog, v, MarkSubject | MarkComment).saved);
        // Written and reopened each round, so every text is checked from the files and not from
        // memory.
        ASSERT_TRUE(finishFieldsSave(a.catalog, a.box.path(), false).isEmpty());
        auto back = a.reopen();
        ASSERT_TRUE(findPicture(*back, 103));
        EXPECT_EQ(back->pictureTable().field(u"Subject").toText(), text);
        EXPECT_EQ(back->pictureTable().field(u"Comment").toText(), text + text);
    }
}

// A subject one over its limit, and a 300-character comment, are each refused whole. The record is
// left in Browse, unmodified, with its subject still "first".
TEST(Fields, OverlongTextsAreRefusedNotCut) {
    Album a;
    ASSERT_TRUE(findPicture(a.catalog, 101));
    for (auto [marks, subject, comment] :
         {std::tuple{MarkSubject, QString(kSubjectMaxChars + 1, QLatin1Char('x')), QString()},
          std::tuple{MarkComment, QString(), QString(300, QLatin1Char('y'))}}) {
        FieldValues v = loadFields(a.catalog.pictureTable());
        v.subject = subject;
        v.comment = comment;
        const FieldsSaved s = saveCurrentFields(a.catalog, v, marks);
        EXPECT_FALSE(s.saved);
        EXPECT_FALSE(s.error.isEmpty());
    }
    EXPECT_EQ(a.catalog.pictureTable().field(u"Subject").toText(), "first");
    EXPECT_EQ(a.catalog.pictureTable().state(), Table::State::Browse);
    EXPECT_FALSE(a.catalog.pictureTable().modified());
}

// Year 1, the days around 1899-12-30 (the day the conversion check counts from) and 9999-12-31
// must keep Year, Month, Day and time through a round trip. The link date must equal the panel
// value.
TEST(Fields, DatesAtTheEndsOfTheCalendarKeepTheirDayParts) {
    struct Case {
        QDate date;
        QTime time;
    } cases[] = {{QDate(1, 1, 1), QTime(0, 0)},       {QDate(1, 1, 1), QTime(18, 0)},
                 {QDate(1899, 12, 29), QTime(6, 0)},  {QDate(1899, 12, 30), QTime(12, 0)},
                 {QDate(9999, 12, 31), QTime(23, 59, 59)}};
    Album a;
    for (const Case& c : cases) {
        ASSERT_TRUE(findPicture(a.catalog, 101));
        FieldValues v;
        v.date = c.date;
        v.time = c.time;
        ASSERT_TRUE(saveCurrentFields(a.catalog, v, MarkDate).saved);
        // `true` is passed straight in: every case changes 101's date from the one saved before
        // it.
        ASSERT_TRUE(finishFieldsSave(a.catalog, a.box.path(), true).isEmpty());
        auto back = a.reopen();
        ASSERT_TRUE(findPicture(*back, 101));
        Table& t = back->pictureTable();
        EXPECT_EQ(t.field(u"Year").toInt(), c.date.year()) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(t.field(u"Month").toInt(), c.date.month());
        EXPECT_EQ(t.field(u"Day").toInt(), c.date.day());
        const FieldValues f = loadFields(t);
        EXPECT_EQ(f.date, c.date);
        EXPECT_EQ(f.time, c.time);
        EXPECT_EQ(linkDates(*back, 101).front(), panelDateTime(c.date, c.time));
    }
    FieldValues outside;
    // An invalid date and years −4000 and 10000 are refused by both the check and the save.
    for (const QDate d : {QDate(), QDate(-4000, 1, 1), QDate(10000, 1, 1)}) {
        outside.date = d;
        EXPECT_FALSE(checkFieldValues(outside, MarkDate).isEmpty());
        EXPECT_FALSE(saveFieldsOf(a.catalog, 101, outside, MarkDate).saved);
    }
}

// 999 is no picture of the album; the error names the id and no record is touched.
TEST(Fields, UnknownFileIdSavesNothing) {
    Album a;
    FieldValues v;
    v.subject = QStringLiteral("x");
    const FieldsSaved s = saveFieldsOf(a.catalog, 999, v, MarkSubject);
    EXPECT_FALSE(s.saved);
    EXPECT_TRUE(s.error.contains("999"));
    EXPECT_FALSE(a.catalog.pictureTable().modified());
}

// An option's value is taken as given even when it starts with "--". `marks` gathers only the
// options named, and the id is the one bare argument. In the second call the id comes after
// `--date`, and a date without a time gives midnight.
TEST(SetArguments, ParsesWhatTheOptionsName) {
    SetArguments a;
    QString why;
    ASSERT_TRUE(parseSetArguments({"102", "--subject", " --not an option ", "--rate", "0", "--private", "1", "--date",
                                   "2004-12-31T23:59:30"},
                                  &a, &why))
        << why.toStdString();
    EXPECT_EQ(a.fileId, 102);
    EXPECT_EQ(a.marks, unsigned(MarkSubject | MarkRate | MarkPrivate | MarkDate));
    EXPECT_EQ(a.values.subject, " --not an option ");
    EXPECT_EQ(a.values.rateIndex, 0);
    EXPECT_TRUE(a.values.isPrivate);
    EXPECT_EQ(a.values.date, QDate(2004, 12, 31));
    EXPECT_EQ(a.values.time, QTime(23, 59, 30));
    ASSERT_TRUE(parseSetArguments({"--date", "0001-01-01", "5"}, &a, &why));
    EXPECT_EQ(a.values.date, QDate(1, 1, 1));
    EXPECT_EQ(a.values.time, QTime(0, 0));
}

// Cases: no id, a non-number or negative id, two ids, a rate outside 0..5 or with a blank, a
// private flag other than 0 or 1, a bad or impossible date, an option without its value, an
// unknown option, and a comment one over its limit. Each must also give a reason.
TEST(SetArguments, RefusesWhatThePanelCouldNotHold) {
    const QStringList bad[] = {
        {},
        {"12x"},
        {"-5"},
        {"1", "2"},
        {"1", "--rate", "6"},
        {"1", "--rate", "-1"},
        {"1", "--rate", " 3"},
        {"1", "--private", "yes"},
        {"1", "--private", "2"},
        {"1", "--date", "yesterday"},
        {"1", "--date", "10000-01-01"},
        {"1", "--date", "2004-02-30"},
        {"1", "--subject"},
        {"1", "--title", "x"},
        {"1", "--comment", QString(kCommentMaxChars + 1, QLatin1Char('c'))},
    };
    for (const QStringList& args : bad) {
        SetArguments a;
        QString why;
        EXPECT_FALSE(parseSetArguments(args, &a, &why)) << args.join(' ').toStdString();
        EXPECT_FALSE(why.isEmpty()) << args.join(' ').toStdString();
    }
}

// A program folder with the Main album of fillAlbum, written and closed.
struct CliAlbum {
    Sandbox home;
    // The album lands under Albums/Main of the sandbox, which `reopen` opens directly.
    CliAlbum() { test::makeMainAlbum(home.path(), fillAlbum); }
    std::unique_ptr<Catalog> reopen() const {
        auto c = std::make_unique<Catalog>();
        EXPECT_TRUE(c->openAlbum(QDir(home.path()).filePath("Albums/Main")).isEmpty());
        return c;
    }
    // Runs pelorin-cli set; returns the exit code, the error output in `err`.
    int set(const QStringList& args, QString* err = nullptr) const {
        // "set" is put before the arguments, so callers pass only the id and options.
        const test::CliResult r = test::runCli(home.path(), QStringList{"set"} + args);
        if (err) *err = r.err;
        return r.code;
    }
};

// Exit codes: 0 for a save, 1 for an unknown FileID, 2 for a bad argument. The refused runs must
// leave picdata.db byte for byte as before.
TEST(SetCommand, SavesThroughThePanelRulesAndRefusesBadInput) {
    CliAlbum a;
    QString err;
    EXPECT_EQ(a.set({"102", "--subject", "It's \"here\"", "--rate", "0", "--date", "1850-07-01T08:00:00"}, &err), 0)
        << err.toStdString();
    auto back = a.reopen();
    ASSERT_TRUE(findPicture(*back, 102));
    EXPECT_EQ(back->pictureTable().field(u"Subject").toText(), "It's \"here\"");
    EXPECT_TRUE(back->pictureTable().field(u"Rate").isNull());
    EXPECT_TRUE(back->pictureTable().field(u"Private").toBool()) << "fields not named keep their values";
    EXPECT_EQ(back->pictureTable().field(u"Year").toInt(), 1850);
    EXPECT_EQ(linkDates(*back, 102), (std::vector<double>{panelDateTime(QDate(1850, 7, 1), QTime(8, 0))}));

    const QByteArray before = test::readAll(QDir(a.home.path()).filePath("Albums/Main/picdata.db"));
    EXPECT_EQ(a.set({"424242", "--comment", "x"}, &err), 1);
    EXPECT_TRUE(err.contains("424242")) << err.toStdString();
    EXPECT_EQ(a.set({"101", "--rate", "7"}, &err), 2);
    EXPECT_TRUE(err.contains("--rate")) << err.toStdString();
    EXPECT_EQ(test::readAll(QDir(a.home.path()).filePath("Albums/Main/picdata.db")), before);
}

// Each round the helper saves a comment and a date for picture 101 and prints "saved" after
// `finishFieldsSave` returns. The test waits for that word (each wait up to 60 s), then sends
// SIGKILL. `CrashExit` confirms the process was killed, not ended.
TEST(SetCommand, SaveSurvivesAKillRightAfterItReturns) {
    CliAlbum a;
    for (int round = 0; round < 2; ++round) {
        const QString comment = QStringLiteral("saved before the crash %1").arg(round);
        const QString date = round ? QStringLiteral("2001-02-03T04:05:06") : QStringLiteral("1999-09-09T09:09:09");
        QProcess child;
        // Arguments in the helper's order: program folder, FileID, comment, ISO date.
        child.start(QStringLiteral(PELORIN_FIELDS_SAVE_CHILD), {a.home.path(), "101", comment, date});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        while (!said.contains("saved") && child.waitForReadyRead(60000)) said += child.readAllStandardOutput();
        ASSERT_TRUE(said.contains("saved")) << child.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        auto back = a.reopen();
        ASSERT_TRUE(findPicture(*back, 101));
        EXPECT_EQ(back->pictureTable().field(u"Comment").toText(), comment);
        // Converted from the same ISO text the helper parsed, so DateTime and all three links of
        // 101 must match it.
        const double want = toCatalogDate(QDateTime::fromString(date, Qt::ISODate));
        EXPECT_DOUBLE_EQ(back->pictureTable().field(u"DateTime").toDateTime(), want);
        EXPECT_EQ(linkDates(*back, 101), (std::vector<double>{want, want, want}));
    }
}

}  // namespace
}  // namespace pelorin
