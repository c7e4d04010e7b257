#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace rt {

// The folder of the running program, without a trailing separator.
QString program_folder();

// One running copy per user. The lock lives in the user's runtime folder; a
// lock left by a copy that was killed is recognised by its dead process.
class SingleInstance {
public:
    explicit SingleInstance(const QString &lock_name = QStringLiteral("nifo.lock"));
    // True when another copy already runs.
    bool another_running() const { return another_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool another_ = false;
};

}  // namespace rt
