// SPDX-License-Identifier: GPL-3.0-or-later
// The game in the desktop's language: its own Spanish, or English.
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "form1_fixture.h"
#include "ranking/frmrank.h"
#include "ui/app.h"
#include "ui/form3.h"

namespace {

TEST(DesktopLanguage, LanguageFirstThenTheLocaleOfMessages) {
    const char *en = "en", *es = "es";
    struct Case {
        const char *language, *lc_all, *lc_messages, *lang;
        const char *expected;
    } cases[] = {
        {"", "", "", "en_US.UTF-8", en},
        {"", "", "", "en_GB", en},
        {"", "", "", "es_ES.UTF-8", es},
        {"", "", "", "es_AR.UTF-8", es},
        {"", "", "", "C", es},
        {"", "", "", "C.UTF-8", es},
        {"", "", "", "POSIX", es},
        {"", "", "", "", es},
        {"", "", "", "fr_FR.UTF-8", es},
        {"", "en_US.UTF-8", "", "es_ES.UTF-8", en},
        {"", "", "en_US.UTF-8", "es_ES.UTF-8", en},
        {"", "es_ES.UTF-8", "en_US.UTF-8", "", es},
        {"en_GB:es", "", "", "es_ES.UTF-8", en},
        {"es:en", "", "", "en_US.UTF-8", es},
        {"fr:en", "", "", "fr_FR.UTF-8", en},
        {"fr:de", "", "", "en_US.UTF-8", es},
        {"en", "", "", "C", es},
        {"en", "", "", "", es},  // as gettext: C ignores LANGUAGE
    };
    ASSERT_TRUE(ui::has_translation("en"));
    EXPECT_FALSE(ui::has_translation("fr"));
    for (const Case &c : cases)
        EXPECT_EQ(ui::desktop_language(c.language, c.lc_all, c.lc_messages, c.lang), QString(c.expected))
            << "LANGUAGE=" << c.language << " LC_ALL=" << c.lc_all << " LC_MESSAGES=" << c.lc_messages
            << " LANG=" << c.lang;
    // A language that gains a translation is taken, with no other change.
    const auto with_french = [](const QString &code) { return code == "en" || code == "fr"; };
    EXPECT_EQ(ui::desktop_language("", "", "", "fr_FR.UTF-8", with_french), "fr");
    EXPECT_EQ(ui::desktop_language("fr:en", "", "", "fr_FR.UTF-8", with_french), "fr");
}

// The Spanish texts that English changes, from the English translation.
QStringList spanish_sources() {
    QFile ts(QStringLiteral(NIFO_SOURCE_DIR "/translations/nifo_en.ts"));
    EXPECT_TRUE(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    QStringList out;
    QString source;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == u"source") source = xml.readElementText();
        if (xml.isStartElement() && xml.name() == u"translation") {
            const QString translation = xml.readElementText();
            if (translation != source) out << source;
        }
        if (xml.isEndElement() || xml.isCharacters()) xml.readNext();
    }
    return out;
}

// Every text a window shows or names: captions, labels, buttons, menus,
// accessible names and descriptions, tool tips, the status strip.
QStringList texts_of(QWidget *window) {
    QStringList out{window->windowTitle()};
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : all) {
        out << w->accessibleName() << w->accessibleDescription() << w->toolTip();
        if (auto *l = qobject_cast<QLabel *>(w)) out << l->text();
        if (auto *b = qobject_cast<QAbstractButton *>(w)) out << b->text();
        if (auto *s = dynamic_cast<widgets::StatusStrip *>(w)) out << s->printed();
        if (auto *c = dynamic_cast<widgets::PictureCell *>(w)) out << c->name();
        if (auto *m = qobject_cast<QMenuBar *>(w))
            for (QAction *menu : m->actions()) {
                out << menu->text();
                for (QAction *a : menu->menu()->actions()) out << a->text();
            }
    }
    out.removeAll(QString());
    return out;
}

// Whether a text holds any Spanish source: the whole of it as words, or, for a
// source with arguments, any of its fixed parts of more than three letters.
QString spanish_in(const QString &text, const QStringList &sources) {
    for (const QString &source : sources) {
        for (const QString &part : source.split(QRegularExpression(QStringLiteral("%\\d")), Qt::SkipEmptyParts)) {
            const QString fixed = part.trimmed().remove(QLatin1Char('&'));
            if (fixed.size() <= 3) continue;
            const QRegularExpression words(QStringLiteral("(^|\\W)") + QRegularExpression::escape(fixed) +
                                           QStringLiteral("($|\\W)"));
            if (QString(text).remove(QLatin1Char('&')).contains(words)) return source;
        }
    }
    return {};
}

// Every label and button shows its whole text in its place: each line as
// wide as the room it has (a label that wraps its words finds its own lines).
void expect_texts_fit(QWidget *window) {
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || l->wordWrap() || !l->isVisibleTo(window)) continue;
        for (const QString &line : l->text().split(QLatin1Char('\n')))
            EXPECT_LE(l->fontMetrics().horizontalAdvance(line), l->contentsRect().width())
                << window->windowTitle().toStdString() << ": \"" << line.toStdString() << "\"";
    }
    for (QPushButton *b : window->findChildren<QPushButton *>())
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << b->text().toStdString();
}

struct English : Form1Fixture {
    QStringList sources = spanish_sources();
    QStringList seen;
    void SetUp() override {
        ui::use_language("en");
        Form1Fixture::SetUp();
    }
    void TearDown() override {
        form.reset();
        ui::use_language("es");
    }
    void look_at(QWidget *window) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        for (const QString &text : texts_of(window)) {
            seen << text;
            const QString spanish = spanish_in(text, sources);
            EXPECT_TRUE(spanish.isEmpty())
                << "\"" << text.toStdString() << "\" holds \"" << spanish.toStdString() << "\"";
        }
        expect_texts_fit(window);
    }
};

TEST_F(English, EveryWindowAndStateSpeaksEnglishAndEveryTextFits) {
    ASSERT_GT(sources.size(), 50);
    look_at(form.get());  // at start
    key(Qt::Key_F2);
    auto [a, b] = cells_of(0);
    click(a);
    click(b);
    click(cells_of(1).first);  // a face up, a pair found
    look_at(form.get());
    key(Qt::Key_F10);
    form->set_pause_label_visible(true);
    look_at(form.get());  // paused
    key(Qt::Key_F10);

    store.failing = true;  // the failed-save box comes too
    auto look_then = [this](std::function<void(QWidget *)> act) {
        return [this, act](QWidget *w) {
            look_at(w);
            act(w);
        };
    };
    fakes::ModalScript script({look_then(accept_message), look_then(type_name("Ana")), look_then(accept_message),
                               look_then(press_aceptar), look_then([](QWidget *w) { w->close(); })});
    find_every_pair();
    form->acerca_Click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.seen, (QStringList{"Nifo", "Name", "Nifo", "High Scores", "About Nifo"}));

    try {
        rt::raise_overflow();
    } catch (const rt::RuntimeError &e) {
        const auto box = ui::error_box(e);
        look_at(box.get());
        EXPECT_EQ(box->text(), "Run-time error 6:\n\nOverflow");
    }
    // What English shows, as a sample.
    for (const char *text : {"&Game", "New Game (F2)", "Score:", "F10-Pause    F2-New Game", "PAUSED",
                             "Game over. Your total score: 8000", "Enter your name", "High Scores", "OK", "Cancel",
                             "Name", "Score", "About Nifo", "Row 1, column 1: face down"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(text))) << text;
}

}  // namespace
