#pragma once
// The main window: a frameless, shaped window drawn entirely by three skins
// (the frame and two pages), editing the shown profile and driving the
// profile commands. It owns the profile store and the receiver link; the
// program's entry point owns the window, the tray and the instance lock.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace halvorn {

class HidController;
class PointerSettings;

// What the window needs from the program around it. Pointers are not owned
// and must outlive the window.
struct MainWindowServices {
    // The receiver source: the real HID controller or the simulated one.
    HidController* hid = nullptr;
    // Where Apply writes the profile's pointer settings; null applies none.
    PointerSettings* pointer = nullptr;
    // The folder of the executable (skins, templates), with a trailing '/'.
    QString programFolder;
    // The skin descriptions and pictures, with a trailing '/'.
    QString skinsFolder;
    // The writable folder (the ini files and config/), with a trailing '/'.
    QString homeFolder;
    // Cleared by the "Hide" parameter: the first arrival then keeps the
    // window hidden.
    bool showOnFirstArrival = true;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const MainWindowServices& services, QWidget* parent = nullptr);
    ~TForm1() override;

    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Loads the profiles, builds the three skins and applies the language.
    // False when the skins cannot be built; the caller then shows
    // "No Skin Files!!" and ends the program.
    bool Build();

    // Marks the start-up checks as passed; device events are ignored before.
    void SetReady(bool ready);
    bool IsReady() const;
    void SetShowOnFirstArrival(bool show);

    // Asks the receiver link to look for a receiver that is already present
    // (start-up, after Build and SetReady).
    void StartDevice();

    // Shows the window when a receiver is attached: reloads the profiles when
    // reload is set or the window is hidden, and raises it when show is set.
    void ShowMainWindow(bool show, bool reload);
    // Tells the tray whether a receiver is attached; hides the window when
    // none is.
    void UpdateAttachedState();
    bool IsReceiverAttached() const;

    // The next close ends the program instead of hiding the window.
    void RequestExit();
    bool ExitRequested() const;

    // Tray hooks, set by the program before Build().
    // Called with whether a receiver is attached (icon, Config item).
    std::function<void(bool plugged)> OnAttachedStateChanged;
    // Called with true while Apply uploads (the tray is disabled meanwhile).
    std::function<void(bool locked)> OnUiLocked;
    // Called after the language changed, so the tray menu can take its texts
    // (items 5 "Config" and 6 "Exit").
    std::function<void()> OnLanguageChanged;
    // Called when the window really closes (Exit, end message); the program
    // then quits its event loop.
    std::function<void()> OnExit;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace halvorn
