// SPDX-License-Identifier: GPL-3.0-or-later
// close-window WINDOW-ID: asks a window to close the way a window manager's close button (or
// Alt+F4) does, with a WM_DELETE_WINDOW message; the end-to-end tests run with no window manager.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Waits for the server's reply. The 0 is only_if_exists, so a name the server lacks is created as
// a new atom; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: close-window WINDOW-ID\n", stderr);
        return 2;
    }
    // xcb_connect returns a connection object even on failure, so the error state is tested, not
    // null.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("close-window: cannot connect to the display\n", stderr);
        return 1;
    }
    // Base 0 takes decimal and 0x-prefixed hex alike: 32 and 0x20 are the same window.
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window. The check
    // blocks until the server has processed the request, so disconnecting cannot lose it; no error
    // means it was accepted, not that the window closed.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&message)));
    const int failed = error != nullptr ? 1 : 0;
    if (error != nullptr) {
        std::fprintf(stderr, "close-window: the X server refused the message (error %d)\n",
                     error->error_code);
        std::free(error);
    }
    xcb_disconnect(c);
    return failed;
}
