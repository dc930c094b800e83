// The KWin script and the GNOME Shell extension carry the program's bus
// names in their own text, and GNOME Shell finds the extension only when its
// folder, its metadata and the name the program asks about agree.

#include "games/wayland/FrontProgramBus.h"
#include "games/wayland/GnomeShellFrontSource.h"
#include "games/wayland/KWinFrontSource.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

const QString kExtensionFolder =
    QStringLiteral(HALVORN_SOURCE_DIR "/src/games/wayland/gnome-shell/") +
    QString::fromLatin1(GnomeShellFrontSource::kExtensionUuid);

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(CompositorScripts, CallTheProgramsObjectByItsNames) {
    const std::pair<const char*, QByteArray> scripts[] = {
        {"KWin script", KWinFrontScript()},
        {"GNOME Shell extension", ReadFile(kExtensionFolder + QStringLiteral("/extension.js"))},
    };
    for (const auto& [what, text] : scripts) {
        for (const char* name : {kFrontProgramService, kFrontProgramPath, kFrontProgramInterface})
            EXPECT_TRUE(text.contains(QByteArray(name).prepend('\'')) ||
                        text.contains(QByteArray(name).prepend('"')))
                << what << " does not name " << name;
        EXPECT_TRUE(text.contains("'Activated'") || text.contains("\"Activated\"")) << what;
    }
}

TEST(CompositorScripts, ExtensionMetadataMatchesItsFolderAndThisGnomeShell) {
    const QJsonObject metadata =
        QJsonDocument::fromJson(ReadFile(kExtensionFolder + QStringLiteral("/metadata.json")))
            .object();
    EXPECT_EQ(metadata.value(QStringLiteral("uuid")).toString(),
              QString::fromLatin1(GnomeShellFrontSource::kExtensionUuid));
    EXPECT_FALSE(metadata.value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_FALSE(metadata.value(QStringLiteral("description")).toString().isEmpty());
    // Debian 12 ships GNOME Shell 43; a version missing here leaves the
    // extension "out of date" and switching blind.
    EXPECT_TRUE(metadata.value(QStringLiteral("shell-version"))
                    .toArray()
                    .contains(QJsonValue(QStringLiteral("43"))));
}

TEST(CompositorScripts, ExtensionProblemTellsHowToEnableIt) {
    const QString enable = QStringLiteral("gnome-extensions enable ") +
                           QString::fromLatin1(GnomeShellFrontSource::kExtensionUuid);
    // GNOME Shell sends the state as a double; an empty expectation means
    // no problem.
    const std::tuple<const char*, QVariantMap, QString> cases[] = {
        {"enabled", {{QStringLiteral("state"), 1.0}}, QString()},
        {"disabled", {{QStringLiteral("state"), 2.0}}, enable},
        {"installed after the shell started", {{QStringLiteral("state"), 6.0}}, enable},
        {"unknown to the shell", {}, QStringLiteral("log out and back in")},
        {"failed",
         {{QStringLiteral("state"), 3.0}, {QStringLiteral("error"), QStringLiteral("boom")}},
         QStringLiteral("boom")},
        {"out of date", {{QStringLiteral("state"), 4.0}}, QStringLiteral("does not support")},
    };
    for (const auto& [what, info, expected] : cases) {
        const QString problem = GnomeShellFrontSource::ExtensionProblem(info);
        if (expected.isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << what << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(expected)) << what << ": " << problem.toStdString();
    }
}

} // namespace
} // namespace halvorn
