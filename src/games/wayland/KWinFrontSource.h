#pragma once
// KDE Plasma on Wayland: a script loaded into KWin reports every activated
// window's process to the program's bus object.

#include "games/FrontProgramSource.h"

#include <QByteArray>
#include <QDBusConnection>

#include <memory>

class QTemporaryFile;

namespace halvorn {

class FrontProgramBus;

// The script's text (kwin/front-program.js, built into the program).
QByteArray KWinFrontScript();

class KWinFrontSource : public FrontProgramSource {
    Q_OBJECT

public:
    // The name the script is loaded under in KWin; a copy left by a program
    // that did not end cleanly is replaced.
    static constexpr char kScriptName[] = "halvorn-mouse-front-program";

    explicit KWinFrontSource(const QDBusConnection& connection, QObject* parent = nullptr);
    // Unloads the script, so KWin stops calling a program that is gone.
    ~KWinFrontSource() override;

    bool Start() override;
    QString Name() const override { return QStringLiteral("KWin"); }
    QString Problem() const override { return problem_; }

private:
    bool Fail(const QString& problem);
    bool LoadScript();

    QDBusConnection connection_;
    std::unique_ptr<FrontProgramBus> bus_;
    std::unique_ptr<QTemporaryFile> scriptFile_;
    bool scriptLoaded_ = false;
    QString problem_;
};

} // namespace halvorn
