// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package, built by the distribution's own tools as a packager
// builds it. The test that runs in the suite unpacks it into a scratch folder
// and plays it from there; the one that installs it into the system runs only
// when asked (make test-package), as root on a machine that is thrown away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

struct Package : Sound {
    std::string deb;

    // Builds the package with `make deb` from a copy of the tracked files (or,
    // outside a checkout, of the tree less its builds), with the home page
    // given (none: the default), and runs lintian on it. The copy is left
    // with the files it had, no more, no fewer.
    void build(const std::string &web_address = {}) {
        std::cout << "[ step ] building the package with dpkg-buildpackage (a few minutes)" << std::endl;
        const std::string src = path("pkg") + "/nifo";
        QDir().mkpath(QString::fromStdString(src));
        ASSERT_EQ(run("cd '" NIFO_SOURCE_DIR "' && { git ls-files -z 2>/dev/null | grep -qz . && git ls-files -z || "
                      "find . \\( -name '.git' -o -name 'build*' -o -name 'obj-*' \\) -prune -o -type f -print0; } | "
                      "xargs -0 cp --parents -t '" +
                      src + "'; echo $?"),
                  "0\n");
        const std::string list = "find . -path ./.git -prune -o -print | LC_ALL=C sort";
        const std::string before = run("cd '" + src + "' && " + list);
        const std::string address = web_address.empty() ? "" : " NIFO_WEB_ADDRESS=" + web_address;
        // The package's tools and what they run keep their temporary files
        // in the test's folder (Qt makes a "runtime-<user>" folder there).
        const std::string tmp = path("pkg") + "/tmp";
        QDir().mkpath(QString::fromStdString(tmp));
        // Its progress is told every 15 seconds: the build takes minutes.
        std::string built;
        std::atomic<bool> done{false};
        std::thread building([&] {
            built =
                run("cd '" + src + "' && TMPDIR='" + tmp + "' make deb" + address + " > ../build.log 2>&1; echo $?");
            done = true;
        });
        const auto started = std::chrono::steady_clock::now();
        for (auto told = started; !wait_until([&] { return done.load(); }, 15s);) {
            told = std::chrono::steady_clock::now();
            const std::string log = read_file(path("pkg") + "/build.log");
            const size_t last = log.find_last_of('\n', log.size() > 1 ? log.size() - 2 : 0);
            std::cout << "[ step ] still building, "
                      << std::chrono::duration_cast<std::chrono::seconds>(told - started).count()
                      << " s: " << log.substr(last == std::string::npos ? 0 : last + 1, 100) << std::flush;
            if (log.empty() || log.back() != '\n') std::cout << "\n";
            std::cout << std::flush;
        }
        building.join();
        ASSERT_EQ(built, "0\n") << read_file(path("pkg") + "/build.log");
        EXPECT_EQ(run("cd '" + src + "' && " + list), before) << "make deb left the tree changed";
        deb = path("pkg") + "/nifo_" NIFO_VERSION "_amd64.deb";
        std::cout << "[ step ] lintian" << std::endl;
        const std::string lint = run("TMPDIR='" + tmp + "' lintian '" + deb + "' 2>&1");
        EXPECT_EQ(lint.find("\nE: "), std::string::npos) << lint;
        EXPECT_NE(lint.rfind("E: ", 0), 0u) << lint;
    }

    // The files a player's system gets, under the root given ("" for /).
    static void expect_layout(const std::string &root, const std::string &app_id = NIFO_APP_ID) {
        const std::vector<std::string> files = {"/usr/games/nifo",
                                                "/usr/share/nifo/turn.wav",
                                                "/usr/share/nifo/Sound005.wav",
                                                "/usr/share/applications/nifo.desktop",
                                                "/usr/share/metainfo/" + app_id + ".metainfo.xml",
                                                "/usr/share/icons/hicolor/scalable/apps/nifo.svg",
                                                "/usr/share/icons/hicolor/48x48/apps/nifo.png",
                                                "/usr/share/man/man6/nifo.6.gz",
                                                "/usr/share/man/es/man6/nifo.6.gz",
                                                "/usr/share/doc/nifo/copyright"};
        for (const auto &f : files) EXPECT_TRUE(QFile::exists(QString::fromStdString(root + f))) << f;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "/usr/games/turn.wav")));
        const std::string appstream = run("appstreamcli validate --pedantic --no-net '" + root +
                                          "/usr/share/metainfo/" + app_id + ".metainfo.xml' 2>&1; echo rc=$?");
        EXPECT_NE(appstream.find("rc=0"), std::string::npos) << appstream;
        const std::string desktop =
            run("desktop-file-validate '" + root + "/usr/share/applications/nifo.desktop' 2>&1; echo rc=$?");
        EXPECT_EQ(desktop, "rc=0\n");
        // Both languages: English by default, Spanish beside it, in every
        // file a desktop or a software centre shows.
        const std::string entry = read_file(root + "/usr/share/applications/nifo.desktop");
        for (const char *line : {"\nGenericName=Pairs game\n", "\nGenericName[es]=Juego de pares\n",
                                 "\nComment=Find the twenty pairs of pictures\n",
                                 "\nComment[es]=Encuentra las veinte parejas de figuras\n", "\nKeywords=memory;",
                                 "\nKeywords[es]=memoria;"})
            EXPECT_NE(entry.find(line), std::string::npos) << line;
        const std::string meta = read_file(root + "/usr/share/metainfo/" + app_id + ".metainfo.xml");
        for (const char *tag : {"<summary>Find the twenty pairs", "<summary xml:lang=\"es\">Encuentra",
                                "<p>\n      Nifo is a pairs game", "<p xml:lang=\"es\">\n      Nifo es un juego"})
            EXPECT_NE(meta.find(tag), std::string::npos) << tag;
        const std::string pages = run("zcat '" + root + "/usr/share/man/man6/nifo.6.gz' | head -5; zcat '" + root +
                                      "/usr/share/man/es/man6/nifo.6.gz' | head -5");
        EXPECT_NE(pages.find(".SH NAME"), std::string::npos) << pages;
        EXPECT_NE(pages.find(".SH NOMBRE"), std::string::npos) << pages;
    }
};

TEST_F(Package, BuildsCleanUnpacksWholeAndPlaysFromWhereItLies) {
    build("www.ejemplo.org");  // a packager's own home page
    if (HasFatalFailure()) return;
    const std::string root = path("root");
    ASSERT_EQ(run("dpkg-deb -x '" + deb + "' '" + root + "'; echo $?"), "0\n");
    expect_layout(root, "org.ejemplo.nifo");
    EXPECT_EQ(run("strings -a -el '" + root + "/usr/games/nifo' | grep -qF www.ejemplo.org && echo built in"),
              "built in\n")
        << "the packager's home page is not in the program";
    // The unpacked program finds its cues through ../share/nifo, as an
    // installed one does; one window, and a reveal is heard.
    std::cout << "[ step ] playing the unpacked program" << std::endl;
    EXPECT_GT(reveal_one(root + "/usr/games/nifo", 1000, 10s), 1000);
}

// Installs into this very system: disabled unless asked for by name (make
// test-package runs it with --gtest_also_run_disabled_tests), as root, and
// never over a copy that a player installed.
TEST_F(Package, DISABLED_InstallsIntoTheSystemPlaysAndPurgesCleanly) {
    ASSERT_EQ(getuid(), 0u) << "installing a package needs root";
    ASSERT_EQ(run("dpkg-query -W -f='${db:Status-Status}' nifo 2>/dev/null"), "")
        << "nifo is installed here already; this test would purge it";
    build();
    if (HasFatalFailure()) return;
    struct Remove {
        ~Remove() { run("DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q nifo >/dev/null 2>&1"); }
    } remove_at_the_end;
    std::cout << "[ step ] apt-get install" << std::endl;
    const std::string installed = run("DEBIAN_FRONTEND=noninteractive apt-get install -y -q '" + deb + "' > '" +
                                      path("apt.log") + "' 2>&1; echo $?");
    ASSERT_EQ(installed, "0\n") << read_file(path("apt.log"));
    expect_layout("");
    EXPECT_GT(reveal_one("/usr/games/nifo", 1000, 10s), 1000);

    std::cout << "[ step ] apt-get remove --purge" << std::endl;
    const std::string removed = run("DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q nifo > '" +
                                    path("apt.log") + "' 2>&1; echo $?");
    ASSERT_EQ(removed, "0\n") << read_file(path("apt.log"));
    for (const char *f : {"/usr/games/nifo", "/usr/share/nifo", "/usr/share/applications/nifo.desktop",
                          "/usr/share/man/man6/nifo.6.gz", "/usr/share/man/es/man6/nifo.6.gz"})
        EXPECT_FALSE(QFile::exists(f)) << f << " is left after removal";
    // Purged, dpkg knows nothing of it any more.
    EXPECT_EQ(run("dpkg-query -W -f='${db:Status-Status}' nifo 2>/dev/null"), "");
}

}  // namespace
