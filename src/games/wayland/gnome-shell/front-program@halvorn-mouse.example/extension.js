/* exported init */
// Tells halvorn-mouse the process of the window in front whenever the focus
// moves, so that the mouse's profile can follow the game being played. Calls
// go out only while the program is on the session bus; it accepts them from
// GNOME Shell's own connection alone.

const { Gio, GLib } = imports.gi;

const BUS_NAME = 'example.halvorn_mouse.HalvornMouse';
const OBJECT_PATH = '/example/halvorn_mouse/FrontProgram';
const INTERFACE = 'example.halvorn_mouse.FrontProgram';

class FrontProgramReporter {
    constructor() {
        this._watchId = 0;
        this._focusId = 0;
        this._programPresent = false;
    }

    enable() {
        this._focusId = global.display.connect('notify::focus-window', () => this._report());
        this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, BUS_NAME,
            Gio.BusNameWatcherFlags.NONE,
            () => {
                this._programPresent = true;
                // The program just started: it needs the window already in front.
                this._report();
            },
            () => {
                this._programPresent = false;
            });
    }

    disable() {
        if (this._focusId) {
            global.display.disconnect(this._focusId);
            this._focusId = 0;
        }
        if (this._watchId) {
            Gio.bus_unwatch_name(this._watchId);
            this._watchId = 0;
        }
        this._programPresent = false;
    }

    _report() {
        if (!this._programPresent)
            return;
        const window = global.display.focus_window;
        const pid = window ? window.get_pid() : 0;
        Gio.DBus.session.call(BUS_NAME, OBJECT_PATH, INTERFACE, 'Activated',
            new GLib.Variant('(x)', [pid > 0 ? pid : 0]), null,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null,
            (connection, result) => {
                try {
                    connection.call_finish(result);
                } catch (e) {
                    // The program went away between the focus change and the call.
                }
            });
    }
}

function init() {
    return new FrontProgramReporter();
}
