#pragma once

#include <QApplication>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

#include "runtime/settings.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fakes {

// A settings store in memory that counts what is done to it.
class MemorySettings final : public rt::SettingsStore {
public:
    QString read(const QString &section, const QString &key, const QString &fallback) override {
        reads.append(key);
        return values.value(section + "/" + key, fallback);
    }
    void write(const QString &section, const QString &key, const QString &text) override {
        writes.append(key);
        values[section + "/" + key] = text;
    }
    bool commit() override {
        ++commits;
        return true;
    }
    QMap<QString, QString> values;
    QStringList reads, writes;
    int commits = 0;
};

// Takes cues as they are asked for, without playing them.
class RecordingCuePlayer final : public ui::CuePlayer {
public:
    void play(ui::Cue cue) override { played.push_back(std::move(cue)); }
    std::vector<ui::Cue> played;
};

class RecordingOpener final : public ui::LinkOpener {
public:
    void open(const QString &address) override { opened.append(address); }
    QStringList opened;
};

// Answers modal windows as they come up, one action each, in order. Each
// action gets the modal widget; the script keeps running until every action
// has been used.
class ModalScript : public QObject {
public:
    explicit ModalScript(std::deque<std::function<void(QWidget *)>> actions) : actions_(std::move(actions)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    bool done() const { return actions_.empty(); }
    QStringList seen;  // window titles of the modal widgets, in order

private:
    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            last_ = nullptr;  // the same window may come up again later
            return;
        }
        if (w == last_ || actions_.empty()) return;
        last_ = w;
        w->installEventFilter(this);  // to see it hide
        seen.append(w->windowTitle());
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(w);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide && watched == last_) last_ = nullptr;
        return false;
    }
    std::deque<std::function<void(QWidget *)>> actions_;
    QWidget *last_ = nullptr;
    QTimer timer_;
};

}  // namespace fakes
