// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

#include "support/memory_settings.h"
#include "ui/sound.h"
#include "widgets/widgets.h"

namespace fakes {

// Takes cues as they are asked for, without playing them.
class RecordingCuePlayer final : public ui::CuePlayer {
public:
    void play(ui::Cue cue) override { played.push_back(std::move(cue)); }
    std::vector<ui::Cue> played;
};

class RecordingOpener final : public widgets::LinkOpener {
public:
    void open(const QString &address) override { opened.append(address); }
    QStringList opened;
};

// Answers modal windows as they come up, one action each, in order. Each
// action gets the modal widget. A window that comes up when no action is left,
// or that an action leaves open for longer than a few seconds, fails the test
// and is closed, so that the modal loop under test returns; so do actions left
// unused when the script ends.
class ModalScript : public QObject {
public:
    explicit ModalScript(std::deque<std::function<void(QWidget *)>> actions, int seconds_per_window = 5)
        : actions_(std::move(actions)), limit_ms_(seconds_per_window * 1000) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~ModalScript() override {
        if (!actions_.empty())
            ADD_FAILURE() << actions_.size()
                          << " scripted modal action(s) never used; windows seen: " << seen.join(", ").toStdString();
    }
    bool done() const { return actions_.empty(); }
    QStringList seen;  // window titles of the modal widgets, in order

private:
    static void close_window(QWidget *w) {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            last_ = nullptr;  // the same window may come up again later
            return;
        }
        if (w == last_) {
            if (open_for_.hasExpired(limit_ms_)) {
                ADD_FAILURE() << "modal window \"" << w->windowTitle().toStdString() << "\" still open after "
                              << limit_ms_ / 1000 << " s";
                close_window(w);
            }
            return;
        }
        last_ = w;
        open_for_.start();
        w->installEventFilter(this);  // to see it hide
        seen.append(w->windowTitle());
        if (actions_.empty()) {
            ADD_FAILURE() << "unexpected modal window \"" << w->windowTitle().toStdString() << "\"";
            close_window(w);
            return;
        }
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(w);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide && watched == last_) last_ = nullptr;
        return false;
    }
    std::deque<std::function<void(QWidget *)>> actions_;
    int limit_ms_;
    QWidget *last_ = nullptr;
    QElapsedTimer open_for_;
    QTimer timer_;
};

}  // namespace fakes
