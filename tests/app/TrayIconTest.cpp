/*
 * Checks a tray icon built from a folder of icon files: which picture it shows while the receiver
 * is attached or not, when its configuration action is enabled, and how it falls back when a file
 * is missing or does not decode. Each test writes solid-colour 16×16 ICO files into a private
 * temporary folder, so the colour at the centre of the shown icon tells which file is in use. The
 * menu texts are checked to keep their earlier values when given empty ones.
 */
#include "TestSupport.h"

#include "app/TrayIcon.h"

#include <QAction>
#include <QImage>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// ASSERT_TRUE in a void helper returns only from this helper on failure; the gtest failure is
// still recorded and the calling test carries on.
void WriteIcon(const QString& path, QColor colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "ICO"));
}

// Renders the current icon at 16×16 and reads pixel (8, 8); with red for Icon.ico and blue for
// IconUnplug.ico the colour names the file shown.
QColor Shown(const TrayIcon& tray) {
    return tray.CurrentIcon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

TEST(TrayIcon, IconAndConfigFollowTheReceiver) {
    test::App();
    test::PrivateFolder folder;
    WriteIcon(folder.Path() + QStringLiteral("Icon.ico"), Qt::red);
    WriteIcon(folder.Path() + QStringLiteral("IconUnplug.ico"), Qt::blue);
    TrayIcon tray(folder.Path());
    ASSERT_TRUE(tray.HasPluggedFile());
    // A new tray is unattached: the unplugged (blue) picture shows and the config action stays
    // disabled until SetAttached(true).
    EXPECT_EQ(Shown(tray), QColor(Qt::blue));
    EXPECT_FALSE(tray.ConfigAction()->isEnabled());
    tray.SetAttached(true);
    EXPECT_EQ(Shown(tray), QColor(Qt::red));
    EXPECT_TRUE(tray.ConfigAction()->isEnabled());
    EXPECT_TRUE(tray.ExitAction()->isEnabled());
    tray.SetAttached(false);
    EXPECT_EQ(Shown(tray), QColor(Qt::blue));
}

TEST(TrayIcon, MissingOrBrokenIconFilesFallBack) {
    test::App();
    test::PrivateFolder folder;
    {
        TrayIcon none(folder.Path());
        // An empty folder gives no plugged file, yet the icon is still not null.
        EXPECT_FALSE(none.HasPluggedFile());
        EXPECT_FALSE(none.CurrentIcon().isNull()); // the built-in icon
    }
    // Only the plugged icon: it stands for both states. A file that does
    // not decode counts as missing.
    WriteIcon(folder.Path() + QStringLiteral("Icon.ico"), Qt::red);
    QFile broken(folder.Path() + QStringLiteral("IconUnplug.ico"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    TrayIcon tray(folder.Path());
    EXPECT_FALSE(tray.HasUnpluggedFile());
    EXPECT_EQ(Shown(tray), QColor(Qt::red));
    // Both states show red here, since only Icon.ico decoded.
    tray.SetAttached(true);
    tray.SetAttached(false);
    EXPECT_EQ(Shown(tray), QColor(Qt::red));
}

TEST(TrayIcon, MenuTextsKeepTheOldOnesWhenALanguageHasNone) {
    test::App();
    test::PrivateFolder folder;
    TrayIcon tray(folder.Path());
    tray.SetMenuTexts(QStringLiteral("Ayarlar"), QStringLiteral("Çıkış"));
    // Empty texts after real ones must leave both actions' texts unchanged.
    tray.SetMenuTexts(QString(), QString());
    EXPECT_EQ(tray.ConfigAction()->text(), QStringLiteral("Ayarlar"));
    EXPECT_EQ(tray.ExitAction()->text(), QStringLiteral("Çıkış"));
}

} // namespace
} // namespace halvorn
