/*
 * Watches an X server for the window in front and reports the process behind it. Start connects,
 * interns the desktop-convention atoms, checks that the window manager lists _NET_ACTIVE_WINDOW in
 * _NET_SUPPORTED, and asks for property changes on the root window. A socket notifier then drives
 * OnReadable, which drains the event queue and, when the root's active-window property changed,
 * lets ReportActiveWindow emit FrontProgramChanged once per new window or pid. WindowPid prefers
 * the X-Resource extension's answer over _NET_WM_PID. OpenWindows lists the managed windows with
 * titles and icons. Fail records the problem for callers and silences the notifier, which ends the
 * watch.
 */
#include "games/X11FrontSource.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace halvorn {

namespace {

// xcb replies and events come from malloc and are the caller's to free with free; XcbReply owns
// one, so every return path frees it.
template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    // A failed request gives no reply; the atom is then XCB_ATOM_NONE, which names no property
    // later.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first 32-bit value of a window's property, when it has one.
std::optional<uint32_t> CardinalProperty(xcb_connection_t* c, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type) {
    // Asks for one 32-bit unit at offset 0, so a longer property yields only its first value.
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, 1);
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error); // a window that has gone meanwhile: no value
    // A property of another type comes back with no value and fails the length check, as does an 8
    // or 16 bit format, so nothing is misread.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// A whole property of a window (at most `longs` 32-bit units).
XcbReply<xcb_get_property_reply_t> WholeProperty(xcb_connection_t* c, xcb_window_t window,
                                                 xcb_atom_t property, xcb_atom_t type,
                                                 uint32_t longs) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, longs), &error));
    // Any error is dropped: a missing reply alone tells the caller there is nothing.
    std::free(error);
    return reply;
}

// The icon of _NET_WM_ICON (width, height, pixels, repeated per size)
// nearest to 32 pixels; icons above 256 pixels are skipped.
void PickIcon(const xcb_get_property_reply_t* reply, FrontProgramWindow& window) {
    if (!reply || reply->format != 32)
        return;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const std::size_t count = std::size_t(xcb_get_property_value_length(reply)) / 4;
    // best == count marks that no icon was found yet, since count is never the start of an entry.
    std::size_t best = count;
    uint32_t bestWidth = 0;
    for (std::size_t at = 0; at + 2 <= count;) {
        const uint32_t w = data[at];
        const uint32_t h = data[at + 1];
        // A zero or over-256 size, or an entry longer than what remains, stops the walk; the best
        // icon found before it stands.
        if (w == 0 || h == 0 || w > 256 || h > 256 || at + 2 + std::size_t(w) * h > count)
            break;
        const auto distance = [](uint32_t v) {
            return v > 32 ? v - 32 : 32 - v;
        };
        // Compares widths only: from 16, 48 and 24 the distances are 16, 16 and 8, so 24 wins; on
        // a tie the earlier entry stays.
        if (best == count || distance(w) < distance(bestWidth)) {
            best = at;
            bestWidth = w;
        }
        // Skips the two size words and w*h pixels to reach the next entry's width.
        at += 2 + std::size_t(w) * h;
    }
    if (best == count)
        return;
    window.iconWidth = int(data[best]);
    window.iconHeight = int(data[best + 1]);
    // Copies the pixels, one 32-bit value each, out of the reply before the caller frees it.
    window.icon = QVector<quint32>(
        data + best + 2, data + best + 2 + std::size_t(window.iconWidth) * window.iconHeight);
}

} // namespace

// Holds the xcb connection, the root of the chosen screen and the atoms interned once in Start;
// its destructor disconnects, so dropping x_ closes the connection.
struct X11FrontSource::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t wmName = XCB_ATOM_NONE;
    xcb_atom_t wmIcon = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    bool resource = false; // the X-Resource extension 1.2 answers client IDs

    ~Connection() {
        if (c)
            xcb_disconnect(c);
    }
};

X11FrontSource::X11FrontSource(QString display, QObject* parent)
    : FrontProgramSource(parent)
    , displayName_(std::move(display)) {}

X11FrontSource::~X11FrontSource() = default;

void X11FrontSource::Fail(const QString& problem) {
    problem_ = problem;
    if (notifier_)
        notifier_->setEnabled(false);
}

bool X11FrontSource::Start() {
    // A second Start keeps the first connection and only answers whether it worked; a failed Start
    // is not retried.
    if (x_)
        return problem_.isEmpty();
    x_ = std::make_unique<Connection>();
    const QByteArray name = displayName_.toLocal8Bit();
    int screenNumber = 0;
    // An empty display name lets xcb use DISPLAY; screenNumber receives the screen the name
    // chooses.
    x_->c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect returns a connection object also on failure, showing it only as an error state;
    // the Connection destructor still disconnects it.
    if (xcb_connection_has_error(x_->c)) {
        Fail(QStringLiteral("no X display to watch (%1)")
                 .arg(name.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayName_));
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x_->c));
    // Steps the roots iterator to that screen; rem running out means the display has fewer
    // screens.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        Fail(QStringLiteral("the X display has no screen %1").arg(screenNumber));
        return false;
    }
    x_->root = screens.data->root;
    // Each intern waits for its reply, so Start takes one round trip per atom.
    x_->activeWindow = InternAtom(x_->c, "_NET_ACTIVE_WINDOW");
    x_->wmPid = InternAtom(x_->c, "_NET_WM_PID");
    x_->clientList = InternAtom(x_->c, "_NET_CLIENT_LIST");
    x_->wmName = InternAtom(x_->c, "_NET_WM_NAME");
    x_->wmIcon = InternAtom(x_->c, "_NET_WM_ICON");
    x_->utf8 = InternAtom(x_->c, "UTF8_STRING");

    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x_->c, &xcb_res_id);
    if (ext && ext->present) {
        // Version 1.2 is asked for because QueryClientIds, which ClientPid uses, exists only from
        // it; an older server leaves resource false.
        XcbReply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(x_->c, xcb_res_query_version(x_->c, 1, 2), nullptr));
        x_->resource = version && (version->server_major > 1 ||
                                   (version->server_major == 1 && version->server_minor >= 2));
    }

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window manager writes _NET_ACTIVE_WINDOW on the root window, so property changes there
    // are what OnReadable watches for.
    xcb_change_window_attributes(x_->c, x_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x_->c);

    // Only a window manager that follows the desktop conventions announces
    // the active window; without one there is nothing to watch.
    const xcb_atom_t supported = InternAtom(x_->c, "_NET_SUPPORTED");
    bool announces = false;
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(x_->c, 0, x_->root, supported, XCB_ATOM_ATOM, 0, 4096);
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x_->c, cookie, nullptr));
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            for (int i = 0; i < count; ++i)
                announces = announces || atoms[i] == x_->activeWindow;
        }
    }
    if (!announces) {
        Fail(QStringLiteral("the window manager does not announce the active window "
                            "(_NET_ACTIVE_WINDOW)"));
        return false;
    }

    // The notifier is a child of this object, so it goes with it; Fail disables it.
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    // Reports the window in front at once, so a listener learns it without waiting for a change.
    ReportActiveWindow();
    // Events read along with the replies wait in the queue.
    QTimer::singleShot(0, this, [this] { OnReadable(); });
    return true;
}

uint32_t X11FrontSource::ActiveWindow() {
    // 0 when the root has no active window or the property cannot be read; WindowPid turns window
    // 0 into pid 0.
    return CardinalProperty(x_->c, x_->root, x_->activeWindow, XCB_ATOM_WINDOW).value_or(0);
}

qint64 X11FrontSource::WindowPid(uint32_t window) {
    if (!x_ || !x_->c || window == 0)
        return 0;
    // The X server knows the process at the other end of a local connection
    // by the host's number. _NET_WM_PID is what the program says of itself:
    // inside a PID namespace (Flatpak, Steam's runtime for Flatpak Steam)
    // that namespace's number, another process's here. It stands in only
    // where the server cannot say (a remote client, an old server).
    if (const qint64 pid = ClientPid(window))
        return pid;
    return CardinalProperty(x_->c, window, x_->wmPid, XCB_ATOM_CARDINAL).value_or(0);
}

qint64 X11FrontSource::ClientPid(uint32_t window) {
    if (!x_->resource)
        return 0;
    // Asks for the local process ID of the client that owns this window's resource ID.
    xcb_res_client_id_spec_t query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(x_->c, xcb_res_query_client_ids(x_->c, 1, &query), &error));
    std::free(error);
    if (!reply)
        return 0;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply.get());
         it.rem; xcb_res_client_id_value_next(&it)) {
        // Each answer repeats the query it answers (client and mask) before
        // its value.
        const auto& [answered, valueLength] = *it.data;
        (void)valueLength;
        if ((answered.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

QList<FrontProgramWindow> X11FrontSource::OpenWindows() {
    QList<FrontProgramWindow> windows;
    // After a failure the list is empty rather than partial.
    if (!x_ || !x_->c || !problem_.isEmpty())
        return windows;
    const XcbReply<xcb_get_property_reply_t> list =
        WholeProperty(x_->c, x_->root, x_->clientList, XCB_ATOM_WINDOW, 4096);
    if (!list || list->format != 32)
        return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The value length is in bytes, so four make one window ID.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i) {
        FrontProgramWindow window;
        // Each window costs several round trips: pid, title, perhaps a second title and the icon.
        window.pid = WindowPid(ids[i]);
        XcbReply<xcb_get_property_reply_t> name =
            WholeProperty(x_->c, ids[i], x_->wmName, x_->utf8, 256);
        if (name && name->format == 8)
            window.title =
                QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                  xcb_get_property_value_length(name.get()));
        // Falls back to the older WM_NAME, read as Latin-1, when _NET_WM_NAME is absent or empty.
        if (window.title.isEmpty()) {
            name = WholeProperty(x_->c, ids[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 256);
            if (name && name->format == 8)
                window.title = QString::fromLatin1(
                    static_cast<const char*>(xcb_get_property_value(name.get())),
                    xcb_get_property_value_length(name.get()));
        }
        // Up to 1 << 20 units are fetched so that a list of several icon sizes fits whole.
        PickIcon(WholeProperty(x_->c, ids[i], x_->wmIcon, XCB_ATOM_CARDINAL, 1 << 20).get(),
                 window);
        windows.append(window);
    }
    // Events that came with the replies wait in the queue: look at them now.
    QTimer::singleShot(0, this, [this] { OnReadable(); });
    return windows;
}

void X11FrontSource::ReportActiveWindow() {
    const uint32_t window = ActiveWindow();
    const qint64 pid = WindowPid(window);
    // A property change that leaves the same window and pid emits nothing; the same window with a
    // new pid does emit.
    if (window == lastWindow_ && pid == lastPid_)
        return;
    lastWindow_ = window;
    lastPid_ = pid;
    Q_EMIT FrontProgramChanged(pid);
}

void X11FrontSource::OnReadable() {
    bool changed = false;
    // Replies read for one change can bring further events along: keep going
    // until the queue is empty, or the socket would not wake us for them.
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_->c)) {
            // Masks off the top bit, which marks an event sent by another client.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                // Only the root's _NET_ACTIVE_WINDOW counts; other property changes are read and
                // discarded.
                changed =
                    changed || (notify->window == x_->root && notify->atom == x_->activeWindow);
            }
            std::free(event);
        }
        // A broken connection ends the watch: Fail records why and disables the notifier, so no
        // further reads come.
        if (xcb_connection_has_error(x_->c)) {
            Fail(QStringLiteral("the connection to the X server was lost"));
            return;
        }
        if (!changed)
            return;
        changed = false;
        // ReportActiveWindow's own requests may pull new events into the queue, hence the outer
        // loop.
        ReportActiveWindow();
    }
}

} // namespace halvorn
