/* exported init */
// GNOME Shell tells no other program where windows lie; the tests ask this
// extension over the shell's own bus connection.
const { Gio } = imports.gi;

const IFACE = `<node>
  <interface name="org.halvorn.tests.WindowRects">
    <method name="Get"><arg type="s" direction="out"/></method>
    <method name="Pointer"><arg type="i" direction="out"/><arg type="i" direction="out"/></method>
  </interface>
</node>`;

class WindowRects {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._object.export(Gio.DBus.session, '/org/halvorn/tests/WindowRects');
    }

    disable() {
        this._object.unexport();
        this._object = null;
    }

    Get() {
        const rects = global.get_window_actors().map(actor => {
            const w = actor.meta_window;
            const r = w.get_frame_rect();
            return {
                title: w.get_title(), pid: w.get_pid(), x: r.x, y: r.y, width: r.width, height: r.height,
                focused: w.has_focus(),
            };
        });
        return JSON.stringify(rects);
    }

    Pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }
}

function init() {
    return new WindowRects();
}
