// The editor view in a host's X11 window, driven as hosts do: attached to the host's window,
// painted through the host's run loop, embedded by an XEmbed host, and a host that destroys its
// window before it calls removed().
//
// These tests need an X display: they skip when DISPLAY is unset (CI runs the suite under
// xvfb-run) and never start a server themselves.
#include <gtest/gtest.h>

#include "vst3_fixture.h"

#if VARNIX_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace vst3_test;

namespace {

// Pixels of the editor's 1250 x 550 window that still show the bare window's colour
// (0x202428), or -1 when the window cannot be read.
int unpainted_pixels(Display* display, Window window) {
  XImage* shot = XGetImage(display, window, 0, 0, 1250, 550, AllPlanes, ZPixmap);
  if (!shot) return -1;
  int bare = 0;
  for (int y = 0; y < 550; ++y)
    for (int x = 0; x < 1250; ++x) bare += (XGetPixel(shot, x, y) & 0xFFFFFF) == 0x202428;
  XDestroyImage(shot);
  return bare;
}

// The embedding side of an XEmbed host, as the SDK's own editor host does it: on its own
// connection and thread it waits for a child window of the parent to be created, reads the
// child's _XEMBED_INFO at once (a host gives up on a child without one), then tells the child
// it is embedded, its window active and the focus in.
class xembed_host {
 public:
  explicit xembed_host(Window parent) : parent(parent) {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    XSelectInput(display, parent, SubstructureNotifyMask);
    XSync(display, False);  // selected before the plug-in creates anything
    watcher = std::thread([this] { Watch(); });
  }
  ~xembed_host() {
    if (watcher.joinable()) watcher.join();
    if (display) XCloseDisplay(display);
  }
  // Waits for the watcher (it gives up by itself after 10 s).
  void Join() {
    if (watcher.joinable()) watcher.join();
  }

  Display* display = nullptr;
  Window child = 0;
  bool info_found = false;
  long version = -1, flags = -1;

 private:
  void Watch() {
    const Atom xembed = XInternAtom(display, "_XEMBED", False), info = XInternAtom(display, "_XEMBED_INFO", False);
    for (int waited = 0; !child && waited < 100;) {
      if (XPending(display) == 0) {
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        if (poll(&p, 1, 100) == 0) ++waited;
        continue;
      }
      XEvent e;
      XNextEvent(display, &e);
      if (e.type != CreateNotify || e.xcreatewindow.parent != parent) continue;
      child = e.xcreatewindow.window;
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, child, info, 0, 2, False, info, &type, &format, &count, &after, &data) ==
              Success &&
          data && format == 32 && count == 2) {
        info_found = true;
        version = reinterpret_cast<long*>(data)[0];
        flags = reinterpret_cast<long*>(data)[1];
      }
      if (data) XFree(data);
    }
    if (!info_found) return;
    for (long message : {0L /* embedded notify */, 1L /* window activate */, 4L /* focus in */}) {
      XEvent m{};
      m.xclient.type = ClientMessage;
      m.xclient.window = child;
      m.xclient.message_type = xembed;
      m.xclient.format = 32;
      m.xclient.data.l[0] = CurrentTime;
      m.xclient.data.l[1] = message;
      m.xclient.data.l[3] = message == 0 ? static_cast<long>(parent) : 0;  // the embedder's window
      XSendEvent(display, child, False, NoEventMask, &m);
    }
    XSync(display, False);
  }

  Window parent;
  std::thread watcher;
};

// An initialised instance and a mapped host window of the editor's size on a connection of the
// host's own.
class Vst3EditorX11 : public Vst3Plugin {
 protected:
  void SetUp() override {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
    Vst3Plugin::SetUp();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open " << display_name;
    parent = NewHostWindow();
  }
  void TearDown() override {
    if (!display) return;
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }

  Window NewHostWindow() {
    const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1250, 550, 0, 0, 0);
    XMapWindow(display, w);
    XSync(display, False);
    return w;
  }

  struct editor {
    IPtr<IPlugView> view;
    IPtr<plug_frame> frame;
  };
  // A new editor view with a frame of the host's, attached to the host window w.
  editor Attach(Window w) {
    editor e{IPtr<IPlugView>(plug.controller->createView("editor"), false), IPtr<plug_frame>(new plug_frame, false)};
    EXPECT_NE(e.view.get(), nullptr);
    if (!e.view) return e;
    EXPECT_EQ(e.view->setFrame(e.frame), kResultOk);
    EXPECT_EQ(e.view->attached(reinterpret_cast<void*>(w), kPlatformTypeX11EmbedWindowID), kResultOk);
    return e;
  }
  // The host window's children, after a round trip.
  std::vector<Window> Children(Window w) {
    XSync(display, False);
    Window root_return = 0, parent_return = 0, *list = nullptr;
    unsigned int count = 0;
    XQueryTree(display, w, &root_return, &parent_return, &list, &count);
    std::vector<Window> children(list, list + count);
    if (list) XFree(list);
    return children;
  }
  void Remove(editor& e) {
    EXPECT_EQ(e.view->removed(), kResultOk);
    EXPECT_TRUE(e.frame->timers.empty());
    EXPECT_TRUE(e.frame->handlers.empty());
    e.view->setFrame(nullptr);
  }

  // One editor whose host destroys its window before removed(); the run loop may first hand the
  // editor what the server sent.
  void DestroyBeforeRemoved(bool run_loop_first) {
    const Window host = NewHostWindow();
    editor e = Attach(host);
    if (!e.view) return;
    e.frame->FireTimers();
    e.frame->PollHandlers();
    XDestroyWindow(display, host);
    XSync(display, False);
    if (run_loop_first && !e.frame->handlers.empty()) {
      pollfd p{e.frame->handlers.front().fd, POLLIN, 0};
      poll(&p, 1, 5000);  // the DestroyNotify is on its way
      e.frame->PollHandlers();
      e.frame->FireTimers();
    }
    Remove(e);
  }

  Display* display = nullptr;
  Window parent = 0;
};
using Vst3EditorX11DeathTest = Vst3EditorX11;

int host_errors = 0;
int count_host_error(Display*, XErrorEvent*) {
  ++host_errors;
  return 0;
}

}  // namespace

TEST_F(Vst3EditorX11, EditorAttachesToAnX11Window) {
  editor e = Attach(parent);
  ASSERT_NE(e.view.get(), nullptr);
  ASSERT_EQ(Children(parent).size(), 1u);
  EXPECT_GE(e.frame->timer_registrations + e.frame->handler_registrations, 1)
      << "the editor registered nothing with the run loop";
  e.frame->FireTimers();
  e.frame->PollHandlers();

  // The child shows the painted editor, not the bare window's colour (0x202428).
  const Window child = Children(parent).front();
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, child, &attributes);
  EXPECT_EQ(attributes.width, 1250);
  EXPECT_EQ(attributes.height, 550);
  EXPECT_EQ(unpainted_pixels(display, child), 0) << "pixels still show the unpainted window";

  Remove(e);
  EXPECT_TRUE(Children(parent).empty());
}

TEST_F(Vst3EditorX11, EditorIsAnXEmbedClientFromItsCreation) {
  xembed_host embedder(parent);
  ASSERT_NE(embedder.display, nullptr);
  editor e = Attach(parent);
  ASSERT_NE(e.view.get(), nullptr);
  embedder.Join();
  ASSERT_NE(embedder.child, 0u) << "no child window was created";
  EXPECT_TRUE(embedder.info_found) << "XGetWindowProperty for _XEMBED_INFO failed";
  EXPECT_EQ(embedder.version, 0);
  EXPECT_EQ(embedder.flags, 0);

  // The embedder's messages reach the editor through the run loop; it goes on drawing.
  for (int i = 0; i < 3; ++i) {
    XSync(display, False);
    e.frame->PollHandlers();
    e.frame->FireTimers();
  }
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, embedder.child, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable) << "the editor maps itself";
  EXPECT_EQ(unpainted_pixels(display, embedder.child), 0) << "pixels still show the unpainted window";
  Remove(e);
}

// Some hosts destroy their window, and the editor's with it, before they call removed(). The
// host lives and its error handler hears of nothing: ten times each way with a handler that
// counts, and once each way with Xlib's default handler, which ends the process on any error.
TEST_F(Vst3EditorX11, AHostWindowDestroyedBeforeRemovedCausesNoXError) {
  host_errors = 0;
  const auto previous = XSetErrorHandler(count_host_error);
  for (bool run_loop_first : {false, true}) {
    SCOPED_TRACE(run_loop_first ? "the run loop ran first" : "removed at once");
    for (int cycle = 0; cycle < 10; ++cycle) DestroyBeforeRemoved(run_loop_first);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  EXPECT_EQ(host_errors, 0);
}

TEST_F(Vst3EditorX11DeathTest, AHostWindowDestroyedBeforeRemovedLeavesTheHostAliveUnderXlibsDefaultHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        XSetErrorHandler(nullptr);
        DestroyBeforeRemoved(false);
        DestroyBeforeRemoved(true);
        XSync(display, False);
        plug.Close();
        remove_environment_folder();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

#else
TEST(Vst3EditorX11, NeedsX11) { GTEST_SKIP() << "built without X11"; }
#endif
