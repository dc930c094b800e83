// Loaded into KWin by halvorn-mouse while it runs: reports the process of
// every window that comes to the front, so a profile can follow the game
// being played. KWin sends the call from its own bus connection, which is
// the only one the program listens to.

function reportFront(client) {
    var pid = client ? client.pid : 0;
    callDBus("example.halvorn_mouse.HalvornMouse", "/example/halvorn_mouse/FrontProgram",
             "example.halvorn_mouse.FrontProgram", "Activated", pid > 0 ? pid : 0);
}

workspace.clientActivated.connect(reportFront);
// The window already in front when the program starts.
reportFront(workspace.activeClient);
