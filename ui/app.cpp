// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "runtime/translate.h"
#include "widgets/look.h"
#include "widgets/titlebar.h"
#include "widgets/widgets.h"

namespace ui {

std::unique_ptr<QMessageBox> game_message(QMessageBox::Icon icon, const QString &text, QWidget *parent) {
    auto box = std::make_unique<QMessageBox>(icon, QStringLiteral("Nifo"), text, QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("ui::App", "Aceptar"));
    if (parent) box->setWindowModality(Qt::ApplicationModal);
    return box;
}

std::unique_ptr<QMessageBox> error_box(const rt::RuntimeError &error) {
    return game_message(QMessageBox::Critical,
                        QCoreApplication::translate("ui::App", "Error %1 en tiempo de ejecución:\n\n%2")
                            .arg(error.number())
                            .arg(QString::fromStdString(error.description())));
}

void report_and_end(const rt::RuntimeError &error) {
    // Whatever the message box's own event loop delivers must not report a
    // second error over this one.
    static bool reporting = false;
    if (reporting) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    reporting = true;
    const std::unique_ptr<QMessageBox> box = error_box(error);
    std::fprintf(stderr, "nifo: %s\n", box->text().toLocal8Bit().constData());
    box->exec();
    std::fflush(nullptr);
    std::_Exit(1);
}

void install_error_report() { rt::set_error_report(report_and_end); }

bool has_translation(const QString &code) { return QFile::exists(QStringLiteral(":/i18n/nifo_%1.qm").arg(code)); }

QString desktop_language(const QByteArray &language, const QByteArray &lc_all, const QByteArray &lc_messages,
                         const QByteArray &lang, const std::function<bool(const QString &)> &translated) {
    const QString own = QStringLiteral("es");
    const QByteArray locale = !lc_all.isEmpty() ? lc_all : !lc_messages.isEmpty() ? lc_messages : lang;
    if (locale.isEmpty() || locale == "C" || locale.startsWith("C.") || locale == "POSIX") return own;
    // The first entry in the game's own Spanish or with a translation; none
    // of them: the texts as written.
    const QList<QByteArray> choices = language.isEmpty() ? QList<QByteArray>{locale} : language.split(':');
    for (const QByteArray &choice : choices) {
        const QString code = QString::fromLatin1(choice.left(2)).toLower();
        if (code == own || (code.size() == 2 && translated(code))) return code;
    }
    return own;
}

void use_language(const QString &code) {
    // Both live as long as the program; the files are mapped, not parsed.
    static QTranslator own_texts, qt_texts;
    QCoreApplication::removeTranslator(&own_texts);
    QCoreApplication::removeTranslator(&qt_texts);
    if (code != QStringLiteral("es") && own_texts.load(QStringLiteral(":/i18n/nifo_%1.qm").arg(code)))
        QCoreApplication::installTranslator(&own_texts);
    // Qt's own texts are English as they stand.
    if (code != QStringLiteral("en") && qt_texts.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_texts);
    rt::set_translator([](const char *context, const char *source) {
        return QCoreApplication::translate(context, source).toStdString();
    });
}

void install_translations() {
    use_language(desktop_language(qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")));
}

ProgramSetup set_up_program(const QString &language) {
    install_error_report();
    if (language.isEmpty())
        install_translations();
    else
        use_language(language);
    widgets::install_accessibility();
    ProgramSetup setup{install_keyboard()};
    QGuiApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("nifo"));
    widgets::install_font_substitutions();
    widgets::frame_every_window();
    widgets::show_icon_in_every_window();
    QApplication::setStyle(new widgets::GameStyle);
    // After the platform theme and the style have spoken: every window, Qt's
    // own dialogs included, in the colours it was drawn for.
    QApplication::setPalette(widgets::game_palette());
    return setup;
}

}  // namespace ui
