// Writes a synthetic album for the catalog benchmarks: the same content for the same picture count
// on every machine, written through the engine so that the files are exactly the program's own.
//
//   make_album OUTDIR [--pictures N]
//
// By default 1,000,000 pictures on 200 volumes in 20,000 folders with 2,000,000 links; volumes,
// folders and links scale with N. Categories (5,000), persons (2,000) and day events (3,000) do
// not: they are small whatever the album's size.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/tables.h"

using namespace pelorin;

namespace {

// Our own generator and draws: the standard distributions differ between libraries, and the album
// must not.
class Rng {
public:
    // Each generator starts from a fixed seed, so the same seed yields the same draws, and with
    // them the same album, on every run.
    explicit Rng(uint64_t seed) : mState(seed) {}
    uint64_t next() {  // splitmix64
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a value from 0 to n - 1; n must be positive, since a zero n would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // Both ends are included: between(1, 12) gives any of the twelve values 1 to 12.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Keeps the top 53 bits and scales them by 2^-53, so the result lies in [0, 1) and never
    // reaches 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // True with probability p; chance(0.3) is true for the three tenths of draws whose unit() lies
    // below 0.3.
    bool chance(double p) { return unit() < p; }
    template <typename T, size_t N>
    const T& pick(const T (&a)[N]) {
        // Takes each element of the array with the same probability; the element count comes from
        // the array type, so the array must not be empty.
        return a[below(static_cast<int>(N))];
    }

private:
    uint64_t mState;
};

// These three counts stay fixed whatever --pictures says, unlike volumes, folders and links.
constexpr int kCategories = 5000;
constexpr int kPersons = 2000;
constexpr int kDayEvents = 3000;

// The twelve roots of the category tree; every other category name begins with one of them.
const char* const kTopCategories[] = {"Places", "Events", "Nature",  "Family", "Work",    "Hobbies",
                                      "Travel", "Animals", "Sports", "Architecture", "Food", "Art"};
const char* const kCategoryWords[] = {
    "Europe",   "Asia",     "Africa",    "America",  "France",   "Italy",    "Spain",    "Germany",  "Norway",
    "Paris",    "Rome",     "Berlin",    "Lisbon",   "Mountains", "Beach",   "Forest",   "Lakes",    "Rivers",
    "Birthday", "Wedding",  "Christmas", "Easter",   "Holidays", "Concert",  "Festival", "Party",    "School",
    "Garden",   "Flowers",  "Trees",     "Birds",    "Dogs",     "Cats",     "Horses",   "Football", "Skiing",
    "Sailing",  "Cycling",  "Hiking",    "Churches", "Castles",  "Bridges",  "Museums",  "Markets",  "Streets",
    "Sunsets",  "Winter",   "Summer",    "Autumn",   "Spring",   "Portraits", "Friends", "Colleagues", "Projects",
    "Office",   "Kitchen",  "Recipes",   "Painting", "Sculpture", "Night",   "Snow",     "Rain"};
const char* const kFirstNames[] = {
    "Anna",  "Ben",    "Clara", "David", "Emma",   "Felix", "Greta",  "Hugo",    "Ida",    "Jonas", "Karin",  "Lukas",
    "Marie", "Nils",   "Olga",  "Paul",  "Quinn",  "Rosa",  "Simon",  "Tina",    "Ulrich", "Vera",  "Walter", "Xenia",
    "Yann",  "Zoe",    "Sean",  "Ines",  "Mateo",  "Lea",   "Oskar",  "Mia",     "Noah",   "Lina",  "Elias",  "Sofia",
    "Leon",  "Hannah", "Theo",  "Ella",  "Jakob",  "Nora",  "Henry",  "Alma",    "Emil",   "Frida", "Anton",  "Luise",
    "Moritz", "Helena", "Finn", "Marta", "Carl",   "Irene", "Bruno",  "Agnes",   "Tom",    "Julia", "Pedro",  "Aiko"};
const char* const kLastNames[] = {
    "Berg",    "Meyer",  "Schmidt", "O'Brien", "Rossi",  "Dubois", "Garcia", "Nielsen", "Kowalski", "Novak",
    "Jansen",  "Silva",  "Martin",  "Keller",  "Weber",  "Moreau", "Bauer",  "Fischer", "Lindqvist", "Costa",
    "Haugen",  "Peters", "Wagner",  "Becker",  "Hoffmann", "Richter", "Klein", "Wolf",   "Neumann",  "Schwarz",
    "Zimmer",  "Braun",  "Krüger",  "Hartmann", "Lange", "Werner", "Krause", "Lehmann", "Köhler",   "Maier",
    "Walsh",   "Murphy", "Tanaka",  "Sato",    "Larsen", "Eriksen", "Moreno", "Santos", "Ferrari",  "Bianchi",
    "Müller",  "Vogel",  "Roth",    "Frank",   "Sommer", "Winter", "Brandt", "Haas",    "Graf",     "Seidel"};
const char* const kEventWords[] = {"Birthday", "Wedding", "Trip",     "Holiday", "Visit",   "Party",  "Concert",
                                   "Hike",     "Skiing",  "Christmas", "Easter", "Weekend", "Garden", "Beach"};
const char* const kPlaces[] = {"Rome",  "Paris",   "Oslo",     "Lisbon", "Vienna", "Prague", "Crete",
                               "Alps",  "Provence", "Tuscany", "London", "Berlin", "Bergen", "Sicily"};
const char* const kDayEventNames[] = {"Birthday",  "Wedding anniversary", "Christmas", "Easter",  "New Year",
                                      "First day at school", "Graduation", "Moving day", "Concert", "Trip",
                                      "Family reunion", "Baptism", "Name day", "Exhibition"};
const char* const kComments[] = {"Holiday with friends", "Taken from the balcony", "Best of the day",
                                 "Needs cropping", "Print for the album", "Sent to grandma", "Blurry but nice",
                                 "Sunrise, very cold", "The whole family", "First try with the new lens"};
const char* const kSubjects[] = {"Landscape", "Portrait", "Group", "Architecture", "Macro", "Night", "Sports"};

// One camera that a folder's pictures are credited to: its model, file-name prefix, extension and
// landscape size.
struct Camera {
    const char* model;
    const char* prefix;  // of the file names it writes
    const char* ext;
    // Stored as a landscape size; a portrait picture swaps the two values when it is written.
    int width, height;
    // Only cameras marked here can give a picture EXIF fields; the two entries with an empty model
    // never do.
    bool exif;
};
const Camera kCameras[] = {
    {"Canon EOS 5D Mark II", "IMG_", ".JPG", 5616, 3744, true},
    {"Canon PowerShot S95", "IMG_", ".JPG", 3648, 2736, true},
    {"NIKON D7000", "DSC_", ".JPG", 4928, 3264, true},
    {"NIKON D850", "DSC_", ".NEF", 8256, 5504, true},
    {"DMC-FZ200", "P", ".JPG", 4000, 3000, true},
    {"ILCE-7M3", "DSC", ".JPG", 6000, 4000, true},
    {"iPhone 12", "IMG_", ".HEIC", 4032, 3024, true},
    {"COOLPIX P7000", "DSCN", ".JPG", 3648, 2736, true},
    {"E-M10MarkII", "P", ".ORF", 4608, 3456, true},
    {"", "scan_", ".tif", 2480, 3508, false},
    {"", "Bild", ".png", 1920, 1080, false},
};
const char* const kExposures[] = {"1/30", "1/60", "1/125", "1/250", "1/500", "1/1000", "1/15", "1/8", "2"};
const char* const kFocals[] = {"18 mm", "24 mm", "35 mm", "50 mm", "85 mm", "105 mm", "200 mm", "4.2 mm"};
const char* const kFNumbers[] = {"f/1.8", "f/2.8", "f/4", "f/5.6", "f/8", "f/11", "f/16"};
const int kIsos[] = {100, 200, 400, 800, 1600, 3200, 6400};

// Catalog date: days since 30 December 1899.
double catalogDay(int y, int m, int d) {
    // days from civil (proleptic Gregorian), shifted to the catalog origin
    y -= m <= 2;
    // Worked check for 1 January 1970: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, so
    // unixDays is 0 and the result is 25569.0, the catalog day of that date.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Counts months from March, so that February, the variable month, comes last in the shifted
    // year; this is why y was lowered by one for January and February.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569.0;
}

// Pads to at least four digits but never cuts: 7 gives "0007", and 12345 stays "12345".
QString num4(int n) { return QString::number(n).rightJustified(4, QLatin1Char('0')); }

struct Folder {
    int volume;
    QString path;
    int year, month, day;
    int camera;
    // Filled only after every folder exists, once all folder weights are known.
    int pictures;
};

struct Counts {
    // Link counts for one picture: at most 4 categories and 3 persons, limits kept by the draws
    // and by the adjustment loop below.
    uint8_t cats, persons;
};

// Draws values from 0 to maxValue until one is not yet in used, adds it and returns it; this loop
// only ends while some value in that range is still free.
int drawUniqueId(Rng& rng, std::unordered_set<int32_t>& used, int32_t maxValue) {
    for (;;) {
        const auto id = static_cast<int32_t>(rng.next() % (static_cast<uint64_t>(maxValue) + 1));
        if (used.insert(id).second) return id;
    }
}

// A fresh, empty load leaves every index to be sorted on first use, so the appends below do not
// keep sorted orders of a million ids in step (each would move half of every order per record).
void startBulk(Table& t) {
    t.loadBegin();
    t.loadEnd();
    // Controls are switched off after the empty load and are switched back on just before saving.
    t.disableControls();
}

int usage() {
    std::fprintf(stderr, "usage: make_album OUTDIR [--pictures N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QString out;
    long long pictures = 1000000;
    for (int i = 1; i < argc; ++i) {
        // A trailing --pictures with no number falls through to the usage branch, because it
        // starts with '-'.
        if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
            pictures = std::atoll(argv[++i]);
        } else if (argv[i][0] != '-' && out.isEmpty()) {
            out = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    // A non-numeric count parses as 0 and is refused; the upper bound keeps the count within int
    // for the casts below.
    if (out.isEmpty() || pictures < 1 || pictures > 20000000) return usage();
    const auto started = std::chrono::steady_clock::now();

    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "make_album: cannot create %s\n", qPrintable(out));
        return 1;
    }
    // A folder holding any one of the six catalog files counts as an existing album, so nothing in
    // it is overwritten.
    for (const char* f : {"picdata.db", "catdata.db", "drivedata.db", "persondata.db", "condata.db", "datedata.db"}) {
        if (QFileInfo::exists(QDir(out).filePath(QString::fromLatin1(f)))) {
            std::fprintf(stderr, "make_album: %s already holds an album; give an empty folder\n", qPrintable(out));
            return 1;
        }
    }

    const int nPictures = static_cast<int>(pictures);
    // One volume per 5,000 pictures, rounded and at least one: 1,000,000 pictures give 200, and
    // 1,000 pictures give 1.
    const int nVolumes = std::max(1, static_cast<int>(std::lround(pictures / 5000.0)));
    // One folder per 50 pictures, but never fewer than volumes, so every volume gets at least one
    // folder: 1,000,000 pictures give 20,000.
    const int nFolders = std::max(nVolumes, static_cast<int>(std::lround(pictures / 50.0)));
    // Two links per picture on average; the per-picture counts below are adjusted until they reach
    // exactly this total.
    const long long nLinks = 2 * pictures;

    // Every draw below comes from this single generator in a fixed order, so reordering any step
    // changes the whole album.
    Rng rng(20240917);
    Catalog cat;
    // Opening an empty folder gives the six tables that the rest of main fills; any error stops
    // the run before anything is written.
    const QStringList openErrors = cat.openAlbum(out);
    if (!openErrors.isEmpty()) {
        std::fprintf(stderr, "make_album: %s\n", qPrintable(openErrors.join(QLatin1Char('\n'))));
        return 1;
    }
    for (BoundTable* bt : {&cat.pictures, &cat.categories, &cat.drives, &cat.persons, &cat.links, &cat.dayEvents})
        startBulk(bt->table);

    // ---- categories: a tree, parents before children
    Table& C = cat.categoryTable();
    // Field numbers are looked up once here and reused for every record of the table.
    const int cCategory = C.fieldNo(u"Category"), cFileId = C.fieldNo(u"FileID"), cComment = C.fieldNo(u"Comment"),
              cCatId = C.fieldNo(u"CatID");
    std::vector<QString> catNames;
    std::vector<int> catDepth;
    std::vector<int32_t> catIds;
    {
        std::unordered_set<std::string> names;
        std::unordered_set<int32_t> ids;
        for (const char* top : kTopCategories) {
            catNames.push_back(QString::fromUtf8(top));
            catDepth.push_back(1);
            names.insert(top);
        }
        // Picks an existing category as the parent; one already at depth 4 is skipped, so no path
        // has more than four levels.
        while (static_cast<int>(catNames.size()) < kCategories) {
            const int parent = rng.below(static_cast<int>(catNames.size()));
            if (catDepth[parent] >= 4) continue;
            // The name is the full path, joined with backslashes, such as "Travel\Italy" followed
            // by an optional year.
            QString name = catNames[parent] + QLatin1Char('\\') + QString::fromUtf8(rng.pick(kCategoryWords));
            if (rng.chance(0.3)) name += QLatin1Char(' ') + QString::number(rng.between(1995, 2026));
            // A repeated name is dropped and drawn again, so every category path is unique.
            if (!names.insert(name.toStdString()).second) continue;
            catNames.push_back(name);
            catDepth.push_back(catDepth[parent] + 1);
        }
        // Ids are drawn only after all names exist, and catIds keeps creation order, which the
        // weighted link draw relies on.
        for (size_t i = 0; i < catNames.size(); ++i) {
            catIds.push_back(drawUniqueId(rng, ids, 999999));
            C.append();
            C.setField(cCategory, catNames[i]);
            C.setField(cCatId, catIds.back());
            if (rng.chance(0.05)) C.setField(cComment, QString::fromUtf8(rng.pick(kComments)));
            // Zero means no icon picture.
            C.setField(cFileId, 0);  // the icon's picture is chosen later by the user
            C.post();
        }
    }

    // ---- persons
    Table& P = cat.personTable();
    const int pId = P.fieldNo(u"PersonID"), pName = P.fieldNo(u"Person"), pComment = P.fieldNo(u"Comment");
    std::vector<int32_t> personIds;
    {
        std::unordered_set<std::string> names;
        std::unordered_set<int32_t> ids;
        while (static_cast<int>(personIds.size()) < kPersons) {
            QString name = QString::fromUtf8(rng.pick(kFirstNames)) + QLatin1Char(' ') +
                           QString::fromUtf8(rng.pick(kLastNames));
            // A repeated name gets a suffix from " (2)" to " (9)"; if that name is also taken, the
            // whole draw starts over.
            if (!names.insert(name.toStdString()).second) {
                name += QStringLiteral(" (%1)").arg(rng.between(2, 9));
                if (!names.insert(name.toStdString()).second) continue;
            }
            // PersonIDs come from a separate used set, so a person may share a number with a
            // category.
            personIds.push_back(drawUniqueId(rng, ids, 999999));
            P.append();
            P.setField(pId, personIds.back());
            P.setField(pName, name);
            if (rng.chance(0.05)) P.setField(pComment, QStringLiteral("Met in %1").arg(rng.between(1980, 2025)));
            P.post();
        }
    }

    // ---- day events: one name per date, CatID being the date as yyyymmdd
    {
        Table& E = cat.dayEventTable();
        const int eName = E.fieldNo(u"Datename"), eFileId = E.fieldNo(u"FileID"), eComment = E.fieldNo(u"Comment"),
                  eCatId = E.fieldNo(u"CatID");
        std::unordered_set<int32_t> dates;
        while (static_cast<int>(dates.size()) < kDayEvents) {
            // Days stop at 28, so every month gives a real date; for instance 2012, 7 and 15 give
            // 20120715.
            const int ymd = rng.between(1995, 2026) * 10000 + rng.between(1, 12) * 100 + rng.between(1, 28);
            // A repeated date is drawn again, so each date has exactly one event.
            if (!dates.insert(ymd).second) continue;
            E.append();
            QString name = QString::fromUtf8(rng.pick(kDayEventNames));
            if (rng.chance(0.5)) name += QLatin1Char(' ') + QString::fromUtf8(rng.pick(kFirstNames));
            E.setField(eName, name);
            E.setField(eCatId, ymd);
            E.setField(eFileId, 0);
            if (rng.chance(0.1)) E.setField(eComment, QString::fromUtf8(rng.pick(kComments)));
            E.post();
        }
    }

    // ---- volumes
    std::vector<QString> serials;
    {
        Table& D = cat.driveTable();
        const int dSerial = D.fieldNo(u"Serial"), dName = D.fieldNo(u"VolumeName"), dComment = D.fieldNo(u"Comment"),
                  dType = D.fieldNo(u"DriveType"), dLetter = D.fieldNo(u"Letter");
        std::unordered_set<uint32_t> used;
        for (int v = 0; v < nVolumes; ++v) {
            uint32_t s;
            // Redraws until the number is at least 100000000 and unused, so every serial has nine
            // or ten digits and no two volumes share one.
            do s = static_cast<uint32_t>(rng.next()); while (s < 100000000u || !used.insert(s).second);
            serials.push_back(QString::number(s));
            // About 60% fixed, 24% removable (0.4 × 0.6) and 16% CD.
            const int type = rng.chance(0.6) ? 3 : (rng.chance(0.6) ? 2 : 5);  // fixed, removable, CD
            static const char* const kVolumeNames[] = {"Photos", "Backup", "EOS_DIGITAL", "Disk", "Archive", "DATA"};
            D.append();
            D.setField(dSerial, serials.back());
            D.setField(dName, QStringLiteral("%1 %2").arg(QString::fromUtf8(rng.pick(kVolumeNames))).arg(v + 1));
            if (rng.chance(0.1)) D.setField(dComment, QStringLiteral("Shelf %1").arg(rng.between(1, 9)));
            D.setField(dType, type);
            // Letters run from C to Z, since below(24) gives 0 to 23.
            D.setField(dLetter, QString(QChar(u'C' + rng.below(24))));
            D.post();
        }
    }

    // ---- folders: nested paths, each with a date and a camera; sizes that sum to the picture count
    std::vector<Folder> folders;
    {
        // Folder paths only have to be unique within their own volume.
        std::vector<std::unordered_set<std::string>> pathsOfVolume(nVolumes);
        std::vector<double> weight;
        double sum = 0;
        for (int i = 0; i < nFolders; ++i) {
            Folder f;
            // Splits the folders into contiguous blocks, one block per volume; the product is
            // taken in long long because 20,000,000 × 400,000 overflows int.
            f.volume = static_cast<int>(static_cast<long long>(i) * nVolumes / nFolders);
            // more pictures in later years
            do f.year = rng.between(1995, 2026); while (!rng.chance((f.year - 1990) / 36.0));
            // Days stop at 28, so the folder date is always valid.
            f.month = rng.between(1, 12);
            f.day = rng.between(1, 28);
            f.camera = rng.below(static_cast<int>(std::size(kCameras)));
            const QString y = QString::number(f.year);
            // Numbers the folder within its volume and is used by the trip, DCIM and scan names.
            const int k = static_cast<int>(pathsOfVolume[f.volume].size()) + 1;
            switch (rng.below(6)) {
                case 0: f.path = QStringLiteral("Photos\\%1\\Trip %2").arg(y).arg(k); break;
                case 1:
                    f.path = QStringLiteral("Photos\\%1\\%1-%2-%3 %4")
                                 .arg(y, QString::number(f.month).rightJustified(2, u'0'),
                                      QString::number(f.day).rightJustified(2, u'0'),
                                      QString::fromUtf8(rng.pick(kEventWords)));
                    break;
                case 2: f.path = QStringLiteral("DCIM\\%1CANON").arg(100 + k); break;
                case 3:
                    f.path = QStringLiteral("Pictures\\%1\\%2 %3")
                                 .arg(y, QString::fromUtf8(rng.pick(kPlaces)), QString::fromUtf8(rng.pick(kEventWords)));
                    break;
                case 4: f.path = QStringLiteral("Archive\\Scans\\Album %1").arg(k); break;
                default:
                    f.path = QStringLiteral("Backup\\Camera\\%1\\%2").arg(y, QString::number(f.month).rightJustified(2, u'0'));
                    break;
            }
            // Appends suffixes until the path is new on its volume, so a clash can leave a path
            // such as "Trip 3 (4) (2)".
            while (!pathsOfVolume[f.volume].insert(f.path.toStdString()).second)
                f.path += QStringLiteral(" (%1)").arg(rng.between(2, 9));
            folders.push_back(f);
            // Weights lie in [0.1, 2.0), so a folder can be up to twenty times as large as
            // another.
            weight.push_back(0.1 + 1.9 * rng.unit());
            sum += weight.back();
        }
        long long given = 0;
        for (int i = 0; i < nFolders; ++i) {
            // Rounding every share down keeps the sum at or below nPictures: with three equal
            // weights and 10 pictures each folder gets 3, so 9 are given.
            folders[i].pictures = static_cast<int>(std::floor(nPictures * weight[i] / sum));
            given += folders[i].pictures;
        }
        // The shortfall is below nFolders, and it is handed out one by one from folder 0 on; in
        // that example folder 0 ends up with 4. Some folders may still hold 0 pictures.
        for (long long i = 0; given < nPictures; ++i, ++given) ++folders[i % nFolders].pictures;
    }

    // ---- link counts per picture, adjusted to the exact total
    std::vector<Counts> counts(nPictures);
    {
        long long total = 0;
        for (Counts& c : counts) {
            const double u = rng.unit();
            // Categories: 25% none, 30% one, 25% two, 15% three, 5% four, which is 1.45 on
            // average.
            c.cats = static_cast<uint8_t>(u < 0.25 ? 0 : u < 0.55 ? 1 : u < 0.8 ? 2 : u < 0.95 ? 3 : 4);
            const double w = rng.unit();
            // Persons: 55% none, 30% one, 10% two, 5% three, 0.65 on average, so the raw total is
            // near 2.1 per picture and usually has to come down.
            c.persons = static_cast<uint8_t>(w < 0.55 ? 0 : w < 0.85 ? 1 : w < 0.95 ? 2 : 3);
            total += c.cats + c.persons;
        }
        // Random pictures take or give one link at a time, categories first, within the limits 4
        // and 3; a picture with no room leaves the total as it is, and the loop simply draws
        // again.
        while (total != nLinks) {
            Counts& c = counts[rng.below(nPictures)];
            if (total < nLinks) {
                if (c.cats < 4) ++c.cats, ++total;
                else if (c.persons < 3) ++c.persons, ++total;
            } else {
                if (c.cats > 0) --c.cats, --total;
                else if (c.persons > 0) --c.persons, --total;
            }
        }
    }

    // ---- pictures and their links
    Table& T = cat.pictureTable();
    // Unlike the other tables, a missing field in the picture table ends the program here instead
    // of giving a negative field number.
    auto F = [&](const char16_t* name) {
        const int f = T.fieldNo(QStringView(name));
        if (f < 0) {
            std::fprintf(stderr, "make_album: the pictures table has no field %s\n",
                         qPrintable(QString::fromUtf16(name)));
            std::exit(1);
        }
        return f;
    };
    const int fDrive = F(u"Drive"), fFileName = F(u"FileName"), fPath = F(u"Path"), fRealWidth = F(u"RealWidth"),
              fRealHeight = F(u"RealHeight"), fSampleWidth = F(u"SampleWidth"), fStartPos = F(u"StartPos"),
              fSampleHeight = F(u"SampleHeight"), fSize = F(u"Size"), fComment = F(u"Comment"),
              fSubject = F(u"Subject"), fDateTime = F(u"DateTime"), fFileId = F(u"FileID"),
              fRealSize = F(u"RealSize"), fTest = F(u"Test"), fIconPos = F(u"IconPos"), fPrivate = F(u"Private"),
              fIconMax = F(u"IconMax"), fIconSize = F(u"IconSize"), fPhotoDate = F(u"EXIF_PhotoDate"),
              fModel = F(u"EXIF_Model"), fExposure = F(u"EXIF_Exposure"), fFocal = F(u"EXIF_FocalLength"),
              fFNumber = F(u"EXIF_FNumber"), fIso = F(u"EXIF_ISO"), fFlash = F(u"EXIF_Flash"),
              fExists = F(u"EXIF_Exists"), fCatNum = F(u"CatNum"), fPersNum = F(u"PersNum"),
              fDescPos = F(u"EXIF_DescPosition"), fDescSize = F(u"EXIF_DescSize"), fRate = F(u"Rate"),
              fFullFill = F(u"IconFullFill"), fIconType = F(u"IconType");
    Table& L = cat.linkTable();
    const int lType = L.fieldNo(u"Type"), lSource = L.fieldNo(u"Source"), lDest = L.fieldNo(u"Dest"),
              lSort = L.fieldNo(u"Sort");

    std::unordered_set<int32_t> fileIds;
    // Reserved at twice the picture count, so the set rarely has to rehash while a million ids go
    // in.
    fileIds.reserve(static_cast<size_t>(nPictures) * 2);
    // Running offsets: each picture's IconPos and EXIF_DescPosition is the sum of the sizes
    // written before it, so the blocks follow each other without gaps.
    long long iconPos = 0, startPos = 0, descPos = 0, linksWritten = 0;
    // Counts pictures across all folders, and so indexes counts; the folder sizes add up to
    // nPictures, so it never runs past the end.
    int picNo = 0;
    for (const Folder& folder : folders) {
        const Camera& cam = kCameras[folder.camera];
        const QString drive = serials[folder.volume];
        // File numbers start at a random point for each folder and rise by one per picture.
        int counter = rng.between(1, 8000);
        // The first picture is taken between 7:00 and 12:00 on the folder's date, since 420 to 720
        // minutes are divided by the minutes in a day.
        double when = catalogDay(folder.year, folder.month, folder.day) + rng.between(7 * 60, 12 * 60) / 1440.0;
        for (int i = 0; i < folder.pictures; ++i, ++picNo) {
            const Counts c = counts[picNo];
            const int32_t fileId = drawUniqueId(rng, fileIds, 999999999);
            // Usually 5 to 1800 seconds after the previous picture, but in 2% of cases a gap of 6
            // to 30 hours.
            when += rng.chance(0.02) ? rng.between(6, 30) / 24.0 : rng.between(5, 1800) / 86400.0;
            const bool portrait = rng.chance(0.2);
            // A portrait picture swaps the camera's landscape size, and its sample size below is
            // swapped the same way.
            const int w = portrait ? cam.height : cam.width, h = portrait ? cam.width : cam.height;
            const int iconSize = rng.between(4000, 16000);

            T.append();
            T.setField(fDrive, drive);
            T.setField(fFileName, QString::fromLatin1(cam.prefix) + num4(counter++) + QString::fromLatin1(cam.ext));
            T.setField(fPath, folder.path);
            T.setField(fRealWidth, w);
            T.setField(fRealHeight, h);
            T.setField(fSampleWidth, portrait ? 120 : 160);
            T.setField(fSampleHeight, portrait ? 160 : 120);
            T.setField(fStartPos, static_cast<long long>(startPos));
            // The file size is one fourth to one tenth of the pixel count: for a 6000 × 4000
            // picture and a divisor of 8, that gives 3,000,000 bytes.
            const long long bytes = static_cast<long long>(w) * h / rng.between(4, 10);
            T.setField(fSize, bytes);
            T.setField(fRealSize, bytes);
            if (rng.chance(0.03)) T.setField(fComment, QString::fromUtf8(rng.pick(kComments)));
            if (rng.chance(0.02)) T.setField(fSubject, QString::fromUtf8(rng.pick(kSubjects)));
            T.setField(fDateTime, Value::dateTime(when));
            T.setField(fFileId, fileId);
            T.setField(fTest, 0);
            T.setField(fIconPos, static_cast<long long>(iconPos));
            T.setField(fIconSize, iconSize);
            T.setField(fIconMax, 160);
            T.setField(fPrivate, rng.chance(0.1));
            // Cameras without EXIF, and one picture in ten from the others, get EXIF_Exists false
            // and none of the EXIF fields.
            if (cam.exif && rng.chance(0.9)) {
                T.setField(fExists, true);
                T.setField(fPhotoDate, Value::dateTime(when));
                T.setField(fModel, QString::fromLatin1(cam.model));
                T.setField(fExposure, QString::fromLatin1(rng.pick(kExposures)));
                T.setField(fFocal, QString::fromLatin1(rng.pick(kFocals)));
                T.setField(fFNumber, QString::fromLatin1(rng.pick(kFNumbers)));
                T.setField(fIso, rng.pick(kIsos));
                T.setField(fFlash, rng.chance(0.15));
                const int desc = rng.between(200, 900);
                T.setField(fDescPos, static_cast<long long>(descPos));
                T.setField(fDescSize, desc);
                descPos += desc;
            } else {
                T.setField(fExists, false);
            }
            // These counts match exactly the link records written for this picture below.
            T.setField(fCatNum, static_cast<int>(c.cats));
            T.setField(fPersNum, static_cast<int>(c.persons));
            if (rng.chance(0.3)) {
                const double u = rng.unit();
                // Only about 30% of pictures are rated; among them 10% get 1, 20% get 2, 35% get
                // 3, 25% get 4 and 10% get 5.
                T.setField(fRate, u < 0.1 ? 1 : u < 0.3 ? 2 : u < 0.65 ? 3 : u < 0.9 ? 4 : 5);
            }
            T.setField(fFullFill, rng.chance(0.5));
            T.setField(fIconType, 1);
            T.post();
            iconPos += iconSize;
            // The next stored sample starts 20,000 to 90,000 bytes further on.
            startPos += rng.between(20000, 90000);

            // links: distinct destinations per type, popular categories and persons drawn more often
            for (int type : {kLinkCategory, kLinkPerson}) {
                const int n = type == kLinkCategory ? c.cats : c.persons;
                const std::vector<int32_t>& pool = type == kLinkCategory ? catIds : personIds;
                // Four slots are enough, because a picture has at most 4 category and 3 person
                // links.
                int32_t chosen[4];
                for (int k = 0; k < n; ++k) {
                    int32_t dest;
                    bool dup;
                    do {
                        const double u = rng.unit();
                        // Squaring u favours the start of the pool, and u < 1 keeps the index
                        // below its size: u = 0.5 gives index 1250 of 5,000, so the top categories
                        // and the earliest children are linked most often.
                        dest = pool[static_cast<size_t>(u * u * static_cast<double>(pool.size()))];
                        // Repeats are drawn again, so a picture never links to the same
                        // destination twice within one type.
                        dup = std::find(chosen, chosen + k, dest) != chosen + k;
                    } while (dup);
                    chosen[k] = dest;
                    L.append();
                    L.setField(lType, type);
                    L.setField(lSource, fileId);
                    L.setField(lDest, dest);
                    // The link sorts by the picture's date and time.
                    L.setField(lSort, Value::dateTime(when));
                    L.post();
                    ++linksWritten;
                }
            }
        }
    }

    // Controls have to be back on before saveAll, which writes every table.
    for (BoundTable* bt : {&cat.pictures, &cat.categories, &cat.drives, &cat.persons, &cat.links, &cat.dayEvents})
        bt->table.enableControls();
    const auto generated = std::chrono::steady_clock::now();
    const QStringList errors = cat.saveAll();
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "make_album: %s\n", qPrintable(errors.join(QLatin1Char('\n'))));
        return 1;
    }
    const auto done = std::chrono::steady_clock::now();
    // Generation and saving are timed separately, and the output prints one "name value" pair per
    // line.
    auto secs = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("pictures %d\nvolumes %d\nfolders %d\nlinks %lld\ncategories %d\npersons %d\ndayevents %d\n", picNo,
                nVolumes, nFolders, linksWritten, kCategories, kPersons, kDayEvents);
    std::printf("generate_s %.2f\nsave_s %.2f\n", secs(started, generated), secs(generated, done));
    return 0;
}
