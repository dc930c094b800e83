#pragma once
// GNOME Shell on Wayland: the extension installed with the program reports
// every focus change's process to the program's bus object.

#include "games/FrontProgramSource.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <memory>

namespace halvorn {

class FrontProgramBus;

class GnomeShellFrontSource : public FrontProgramSource {
    Q_OBJECT

public:
    // The extension's folder name under gnome-shell/extensions/.
    static constexpr char kExtensionUuid[] = "front-program@halvorn-mouse.example";

    explicit GnomeShellFrontSource(const QDBusConnection& connection, QObject* parent = nullptr);
    ~GnomeShellFrontSource() override;

    // True once the program listens and the extension runs. While the
    // extension is not enabled it returns false and Problem() tells how to
    // enable it; the program keeps listening, so enabling it later is enough
    // (Problem() is then empty again).
    bool Start() override;
    QString Name() const override { return QStringLiteral("GNOME Shell"); }
    QString Problem() const override { return problem_; }

    // What Problem() says for an extension in state (GNOME Shell's numbers:
    // 1 enabled, 2 disabled, 3 error, 4 out of date, 6 not yet enabled; an
    // empty info means GNOME Shell does not know the extension). Empty when
    // it runs.
    static QString ExtensionProblem(const QVariantMap& info);

private Q_SLOTS:
    void OnExtensionStateChanged(const QString& uuid, const QVariantMap& info);

private:
    QDBusConnection connection_;
    std::unique_ptr<FrontProgramBus> bus_;
    bool watching_ = false;
    QString problem_;
};

} // namespace halvorn
