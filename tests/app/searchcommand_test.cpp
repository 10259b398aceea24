// pelorin-cli search: the search of the "Search" page for scripts, printed in the grid's order.
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/appsession.h"
#include "catalog/tables.h"
#include "common/datetime.h"
#include "support/albumbuilder.h"
#include "support/clirun.h"
#include "support/sandbox.h"
#include "support/scriptedprompts.h"

namespace pelorin {
namespace {

// Gives a catalog date-time for noon of the given day, as stored in a picture's DateTime field.
Value day(int y, int m, int d) {
    return Value::dateTime(toCatalogDate(QDateTime(QDate(y, m, d), QTime(12, 0))));
}

// Pictures 31 (2004, Anna and Ben, "Beach"), 32 (2005, Anna, private), 33 (2006, rate 4,
// Family\Cousins); persons Anna (1) and Ben (2); an event "Beach party" on 2006-07-01.
class SearchCommand : public ::testing::Test {
protected:
    void SetUp() override {
        album = test::makeMainAlbum(home.path());
        test::AlbumBuilder b(album);
        b.picture(31, "a.jpg", {{"DateTime", day(2004, 3, 1)}, {"Subject", "Beach"}});
        b.picture(32, "b.jpg", {{"DateTime", day(2005, 3, 1)}, {"Private", true}});
        b.picture(33, "c.jpg", {{"DateTime", day(2006, 7, 1)}, {"Rate", 4}});
        b.person("Anna", 1).person("Ben", 2).category("Family\\Cousins", 7);
        b.link(kLinkPerson, 31, 1)
            .link(kLinkPerson, 31, 2)
            .link(kLinkPerson, 32, 1)
            .link(kLinkCategory, 33, 7);
        // The day event's CatID carries its day as yyyymmdd, the same day as picture 33. The
        // events search expects to find 33 through that day.
        Table& days = b.catalog().dayEventTable();
        days.append();
        days.setField(u"CatID", 20060701);
        days.setField(u"Datename", QStringLiteral("Beach party"));
        days.post();
        ASSERT_TRUE(b.write().isEmpty());
    }
    // Runs "search" with the given arguments and keeps stdout as its non-empty lines, one picture
    // id each. It also keeps stderr and returns the exit code.
    int cli(const QStringList& args) {
        const test::CliResult r = test::runCli(home.path(), QStringList{"search"} + args);
        out = r.out.split('\n', Qt::SkipEmptyParts);
        err = r.err;
        return r.code;
    }

    test::Sandbox home;
    QString album;
    QStringList out;
    QString err;
};

// Each row pairs arguments with the ids expected, in order. A words search looks in every field by
// default and ignores case, so "beach" also finds 33 through its event. A partial person name
// matches. A list made only of commas finds everything. A reversed date range finds nothing. The
// private filter drops picture 32. No arguments lists all three.
TEST_F(SearchCommand, PrintsWhatEachSearchFinds) {
    const struct {
        QStringList args;
        QStringList found;
    } rows[] = {
        {{"--words", "beach"}, {"31", "33"}},
        {{"--words", "beach", "--in", "subjects"}, {"31"}},
        {{"--words", "BEACH", "--in", "events"}, {"33"}},
        {{"--words", "cousins"}, {"33"}},
        {{"--words", "ann, zzz", "--in", "persons"}, {"31", "32"}},
        {{"--words", ",,,"}, {"31", "32", "33"}},
        {{"--words", "nothing here"}, {}},
        {{"--persons", "Anna,Ben", "--persons-logic", "and"}, {"31"}},
        {{"--persons", "Anna", "--persons", "Ben", "--persons-logic", "or"}, {"31", "32"}},
        {{"--categories", "Family\\Cousins", "--categories-logic", "or"}, {"33"}},
        {{"--from", "2005-01-01", "--to", "2006-12-31"}, {"32", "33"}},
        {{"--from", "2006-12-31", "--to", "2005-01-01"}, {}},
        {{"--words", "beach", "--from", "2004-01-01", "--to", "2004-12-31"}, {"31"}},
        {{"--private-filter"}, {"31", "33"}},
        {{"--rate", "4"}, {"33"}},
        {{}, {"31", "32", "33"}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cli(r.args), 0) << r.args.join(' ').toStdString() << err.toStdString();
        EXPECT_EQ(out, r.found) << r.args.join(' ').toStdString();
    }
}

// Each row gives the arguments, the exit code and a text that must appear in stderr; stdout must
// stay empty. Code 1 covers a search that cannot run: a word with an unmatched bracket, or an
// unknown person. Code 2 covers command-line misuse: an unknown --in field, --from without --to,
// an unreadable date, an unknown logic word, --words together with --persons, or --words with no
// value.
TEST_F(SearchCommand, RefusesBadInputWithAMessage) {
    const struct {
        QStringList args;
        int code;
        const char* says;
    } rows[] = {
        {{"--words", "a[b"}, 1, "\"a[b\""},
        {{"--persons", "Nobody"}, 1, "Nobody"},
        {{"--in", "path,bogus", "--words", "x"}, 2, "bogus"},
        {{"--from", "2004-01-01"}, 2, "--to"},
        {{"--from", "yesterday", "--to", "2004-01-01"}, 2, "yesterday"},
        {{"--persons-logic", "xor"}, 2, "xor"},
        {{"--words", "x", "--persons", "Anna"}, 2, "--words"},
        {{"--words"}, 2, "--words"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cli(r.args), r.code) << r.args.join(' ').toStdString();
        EXPECT_TRUE(out.isEmpty()) << r.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(r.says))) << err.toStdString();
    }
}

}  // namespace
}  // namespace pelorin
