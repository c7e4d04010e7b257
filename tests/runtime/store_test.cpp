// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on real files: what it salvages from a damaged file, and
// that QSettings and the store read each other's files exactly.
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include "runtime/qt/ini.h"
#include "runtime/qt/settings.h"
#include "support/ini_property.h"
#include "support/scoped_env.h"

// An fsync that fails, when a test asks, on a folder or on a regular file:
// as a disk that reports an error when it is made to keep what it was given.
// The store's calls bind to this one, ahead of the C library's.
namespace fsync_shim {
enum class Fail { Nothing, Files, Folders } fail = Fail::Nothing;
}  // namespace fsync_shim

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (fsync_shim::fail != fsync_shim::Fail::Nothing && ::fstat(fd, &st) == 0 &&
        (fsync_shim::fail == fsync_shim::Fail::Folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace {

struct StoreFile : ::testing::Test {
    QTemporaryDir config;
    support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().toUtf8()};
    void SetUp() override { QDir().mkpath(config.path() + "/nifo"); }
    QString ini() const { return config.path() + "/nifo/nifo.ini"; }
    void put(const QByteArray &bytes) {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray bytes() const {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The ten keys of a full table, as a file holds them.
QByteArray ten_keys(const char *eol = "\n") {
    QByteArray out;
    for (int i = 0; i < 5; ++i)
        out += "nombre" + QByteArray::number(i) + "=Jugador " + QByteArray::number(i) + eol + "puntaje" +
               QByteArray::number(i) + "=" + QByteArray::number(5000 - i) + eol;
    return out;
}

QByteArray utf16le_with_bom(const QByteArray &utf8) {
    const QString text = QString::fromUtf8(utf8);
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

// Each of these once made the whole ranking read as empty, and the next
// update then wrote only the new row.
TEST_F(StoreFile, ADamagedFileKeepsEveryWellFormedRankKey) {
    const QByteArray junk(4096, 'x');
    struct Case {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"an open quote", "[rank]\nk=\"abc\n" + ten_keys()},
        {"a stray backslash at a line's end", "[rank]\nk=abc\\\n" + ten_keys()},
        {"4 KB of junk before the section", junk + "\n[rank]\n" + ten_keys()},
        {"keys outside any section", "suelto=1\notro=\"2\"\n[rank]\n" + ten_keys()},
        {"other sections around it", "[otra]\na=1\n[rank]\n" + ten_keys() + "[mas]\nb=2\n"},
        {"a byte-order mark and CRLF line ends", "\xEF\xBB\xBF[rank]\r\n" + ten_keys("\r\n")},
        {"UTF-16 with a byte-order mark", utf16le_with_bom("[rank]\n" + ten_keys())},
        {"a value of another kind", "[rank]\nk=@ByteArray(xyz)\n" + ten_keys()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put(c.file);
        {
            rt::IniSettingsStore store("nifo");
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(store.read("rank", QString("nombre%1").arg(i), "-"), QString("Jugador %1").arg(i));
                EXPECT_EQ(store.read("rank", QString("puntaje%1").arg(i), "-"), QString::number(5000 - i));
            }
            // The next write succeeds, says nothing, and leaves a clean file
            // that keeps every entry that was read.
            store.write("rank", "puntaje4", "4999");
            testing::internal::CaptureStderr();
            EXPECT_TRUE(store.commit());
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
        QSettings check(ini(), QSettings::IniFormat);
        EXPECT_EQ(check.status(), QSettings::NoError);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(check.value(QString("rank/nombre%1").arg(i)), QString("Jugador %1").arg(i));
        EXPECT_EQ(check.value("rank/puntaje4"), "4999");
    }
}

// Names a player may type, and what older versions left in the file: the
// store and QSettings read each other's writing back exactly.
TEST_F(StoreFile, QSettingsAndTheStoreReadEachOthersFiles) {
    const QStringList names = {"Ana",          "a=b [c] ;d", "línea\nnueva",  "José, \"Pepe\"",
                               "  espacios  ", "tab\tx",     "back\\slash\\", "#almohadilla",
                               "@arroba",      "@@dos",      "@String(x)",    "ctrl\x01z",
                               "Iñaki 😀",      "",           "x\\x41B"};
    {
        rt::IniSettingsStore store("nifo");
        for (int i = 0; i < names.size(); ++i) store.write("rank", QString("k%1").arg(i), names[i]);
        ASSERT_TRUE(store.commit());
    }
    {
        QSettings qt(ini(), QSettings::IniFormat);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(qt.value(QString("rank/k%1").arg(i)).toString(), names[i]) << i;
    }
    QFile::remove(ini());
    {
        QSettings qt(ini(), QSettings::IniFormat);
        for (int i = 0; i < names.size(); ++i) qt.setValue(QString("rank/k%1").arg(i), names[i]);
    }
    rt::IniSettingsStore store("nifo");
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(store.read("rank", QString("k%1").arg(i), "-"), names[i]) << i;
}

// Files edited by hand: a key twice, a section twice, keys in any order. The
// store reads each key as QSettings does, and its rewrite, read by either,
// gives the same table with only the written key changed.
TEST_F(StoreFile, RepeatedKeysSectionsAndOddOrdersReadAsQSettingsDoesAndSurviveARewrite) {
    struct Case {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"a key twice", "[rank]\nnombre0=Primero\nnombre0=Segundo\npuntaje0=10\n"},
        {"a key twice, far apart", "[rank]\nnombre0=Primero\npuntaje0=10\nnombre1=B\npuntaje1=5\nnombre0=Segundo\n"},
        {"the written key twice", "[rank]\npuntaje1=5\nnombre0=A\npuntaje1=6\n"},
        {"a section twice", "[rank]\nnombre0=A\npuntaje1=1\n[otra]\nx=1\n[rank]\nnombre0=B\npuntaje0=20\n"},
        {"keys in reverse order", "[rank]\npuntaje4=1\nnombre4=E\npuntaje1=2\nnombre1=B\npuntaje0=3\nnombre0=A\n"},
        {"the same key in another section", "[otra]\nnombre0=Otra\n[rank]\nnombre0=Rank\n[otra]\nnombre0=Otra2\n"},
        {"blanks around keys and values", "[rank]\n nombre0 = A \n\tnombre0\t=\tB\n"},
    };
    const QStringList keys = {"rank/nombre0", "rank/puntaje0", "rank/nombre1", "rank/puntaje1",
                              "rank/nombre4", "rank/puntaje4", "otra/nombre0", "otra/x"};
    auto as_qsettings_reads = [&](const QByteArray &bytes) {
        QTemporaryDir where;  // a fresh path: QSettings caches what it read per path
        QFile f(where.path() + "/x.ini");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QSettings qt(f.fileName(), QSettings::IniFormat);
        QMap<QString, QString> values;
        for (const QString &k : keys)
            if (qt.contains(k)) values[k] = qt.value(k).toString();
        return values;
    };
    auto as_store_reads = [&] {
        rt::IniSettingsStore store("nifo");
        QMap<QString, QString> values;
        for (const QString &k : keys) {
            const QString v = store.read(k.section('/', 0, 0), k.section('/', 1), "\x01");
            if (v != "\x01") values[k] = v;
        }
        return values;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        put(c.file);
        QMap<QString, QString> expected = as_qsettings_reads(c.file);
        EXPECT_EQ(as_store_reads(), expected);
        {
            rt::IniSettingsStore store("nifo");
            store.write("rank", "puntaje1", "77");
            ASSERT_TRUE(store.commit());
        }
        expected["rank/puntaje1"] = "77";
        EXPECT_EQ(as_qsettings_reads(bytes()), expected) << bytes().toStdString();
        EXPECT_EQ(as_store_reads(), expected) << bytes().toStdString();
    }
}

TEST_F(StoreFile, SomethingElseInThePlaceOfTheFileReadsAsEmpty) {
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"a FIFO", [](const QString &p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a link to /dev/zero", [](const QString &p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
        {"more than 1 MiB",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[rank]\nnombre0=" + QByteArray(rt::IniSettingsStore::kMaxFileSize, 'n') + "\n");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(config.path() + "/nifo").removeRecursively();
        QDir().mkpath(config.path() + "/nifo");
        c.make(ini());
        rt::IniSettingsStore store("nifo");
        testing::internal::CaptureStderr();
        EXPECT_EQ(store.read("rank", "nombre0", "vacío"), "vacío");
        EXPECT_EQ(store.read("rank", "puntaje0", "0"), "0");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("se empieza con un ranking vacío"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

// Whatever a file holds, what the store writes back reads as the same keys
// and values, and a second rewrite changes nothing. The corpus is also the
// fuzzer's seed; the byte-order mark before a section named with a NUL once
// made the rewrite read as UTF-16, and the ranking was lost.
// Mend: a failed fsync of the folder after the rename was ignored, and the
// player told nothing. Every failed step is told, with the step and the
// reason in the player's words; the old file stays whole until the rename.
TEST_F(StoreFile, EveryFailedStepOfASaveIsToldWithItsReason) {
    const struct {
        fsync_shim::Fail fail;
        const char *told;
        bool replaced;
    } cases[] = {
        {fsync_shim::Fail::Files, "el disco dio un error al escribir (al llevar el archivo nuevo al disco)", false},
        {fsync_shim::Fail::Folders, "el disco dio un error al escribir (al llevar la carpeta al disco)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        put("[rank]\nnombre0=Antes\n");
        rt::IniSettingsStore store("nifo");
        store.write("rank", "nombre0", "Después");
        fsync_shim::fail = c.fail;
        const bool saved = store.commit();
        fsync_shim::fail = fsync_shim::Fail::Nothing;
        EXPECT_FALSE(saved);
        EXPECT_EQ(store.save_problem(), c.told);
        EXPECT_EQ(bytes().contains("Después"), c.replaced);
        EXPECT_EQ(QDir(config.path() + "/nifo").entryList(QDir::Files | QDir::Hidden),
                  (QStringList{".nifo.ini.lock", "nifo.ini"}));
        EXPECT_TRUE(store.commit()) << "and the next save goes through";
    }
    // A reason the table knows, and one it does not.
    EXPECT_EQ(rt::reason_of(ENOTDIR), "una parte de la ruta no es una carpeta");
    EXPECT_EQ(rt::reason_of(ELOOP), "la ruta tiene demasiados enlaces simbólicos");
    EXPECT_EQ(rt::reason_of(EBADMSG), QStringLiteral("el sistema no lo permitió (error %1)").arg(EBADMSG));
}

TEST(IniRoundTrip, WritingBackWhatWasReadGivesTheSameValues) {
    const QDir corpus(QStringLiteral(NIFO_STORE_CORPUS));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_GE(files.size(), 5) << NIFO_STORE_CORPUS;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Files named not_text_* must not be taken as text (the fuzzer found a
        // lone UTF-16 surrogate that a rewrite turned into "?").
        std::vector<rt::ini::Entry> read;
        const bool text = !name.startsWith("not_text_");
        ASSERT_EQ(rt::ini::parse(bytes, read), text);
        EXPECT_EQ(read.empty(), !text);
        const char *fault = support::round_trip_fault(bytes);
        EXPECT_EQ(fault, nullptr) << fault;
    }
    // Broken UTF-8 is not taken as text: its rewrite would change it.
    std::vector<rt::ini::Entry> read;
    EXPECT_FALSE(rt::ini::parse("[rank]\nnombre0=\xff\n", read));
}

}  // namespace
