// SPDX-License-Identifier: GPL-3.0-or-later
// Times the editor's start-up as the X server sees it: the editor is started in a folder that
// holds the book, and the time is taken when the server reports (a MapNotify event on the root
// window) that the editor's first window, the node-count box, is mapped: the book read, the
// board drawn and the box on screen. Folders take turns (A B A B ...); medians are printed with
// the ratio to the first folder's start-up (the median of the ratios of the runs taken in the same
// turn, with their quartiles) and the peak resident memory up to that moment; --record appends
// them to FILE as process-bench --record does.
//   startup-time [--runs N] [--record FILE] EDITOR LABEL=FOLDER [LABEL=FOLDER ...]
// DISPLAY must name a running X server.

#include "bench/paired.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string label;
    std::string folder;
    std::vector<double> seconds;
    long maxrsskb = 0;
};

// Starts the editor in the case's folder and waits for the first window mapped on the screen.
double runonce(xcb_connection_t* x, const std::string& editor, Case& c) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(c.folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::execl(editor.c_str(), editor.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double seconds = -1;
    pollfd connection{xcb_get_file_descriptor(x), POLLIN, 0};
    while (seconds < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            if (xcb_connection_has_error(x) != 0) {
                std::fprintf(stderr, "startup-time: the X connection was lost\n");
                std::exit(1);
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "startup-time: the editor ended before its first window\n");
                std::exit(1);
            }
            ::poll(&connection, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::free(event);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    c.maxrsskb = std::max(c.maxrsskb, usage.ru_maxrss);
    // Drain what the closing windows reported, so the next run starts clean.
    xcb_flush(x);
    ::usleep(50000);
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
        std::free(event);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string record;
    std::string editor;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--record" && i + 1 < argc) {
            record = argv[++i];
        } else if (editor.empty()) {
            // Started from each book's folder: the path must not depend on the working one.
            char* resolved = ::realpath(arg.c_str(), nullptr);
            editor = resolved != nullptr ? resolved : arg;
            std::free(resolved);
        } else if (const auto eq = arg.find('='); eq != std::string::npos) {
            cases.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, 0});
        }
    }
    if (editor.empty() || cases.empty()) {
        std::fprintf(stderr,
                     "usage: startup-time [--runs N] [--record FILE] EDITOR LABEL=FOLDER...\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "startup-time: cannot connect to the X server\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    for (int r = 0; r < runs + 1; ++r) {
        for (Case& c : cases) {
            const double s = runonce(x, editor, c);
            if (r > 0) {  // the first round only warms the caches
                c.seconds.push_back(s);
            }
        }
    }
    const Case& first = cases.front();
    const double firstmedian = bench::quantile(first.seconds, 0.5);
    std::vector<bench::Figure> figures;
    for (const Case& c : cases) {
        const double m = bench::quantile(c.seconds, 0.5);
        const double peak = static_cast<double>(c.maxrsskb) / 1024;
        std::printf("%-34s start to count box %7.1f ms  (%+6.1f ms, %.2f x)  peak %6.1f MB\n",
                    c.label.c_str(), m * 1e3, (m - firstmedian) * 1e3,
                    bench::quantile(bench::paired(c.seconds, first.seconds), 0.5), peak);
        figures.push_back({first.label, c.label, c.seconds, first.seconds, peak,
                           editor + " (in " + c.folder + ")"});
    }
    xcb_disconnect(x);
    if (!record.empty() && !bench::record(record, figures)) {
        std::perror(record.c_str());
        return 1;
    }
    return 0;
}
