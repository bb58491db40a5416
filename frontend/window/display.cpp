#include "frontend/window/display.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(QUIRK_WITH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define QUIRK_X11 1
#include <X11/Xlib.h>
#endif

namespace quirk {
namespace {

// Set from Xlib's error callbacks, which know no object of ours.
std::atomic<bool> lost{false};
std::atomic<unsigned long> guardedWindow{0};

bool renderNodeOpens() {
  for (int minor = 128; minor < 192; ++minor) {
    const std::string node = "/dev/dri/renderD" + std::to_string(minor);
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

bool softwareGlAsked() {
  const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

bool windowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

#ifdef QUIRK_X11
// A display reached through a socket on this machine: ":0", "unix:0", a path. Over
// ssh -X (localhost:10) the GPU is on the other side.
bool localDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr) return false;
  const std::string display = name;
  return display.rfind(':', 0) == 0 || display.rfind("unix:", 0) == 0 || display.rfind('/', 0) == 0;
}

bool x11DirectRendering(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(display, extension, &opcode, &event, &error) != 0) return true;
  }
  return false;
}

// Ends any wait of SDL's at once: it would otherwise poll the dead connection until
// its timeout, at full speed.
void markLost() {
  if (lost.exchange(true)) return;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

int noteError(Display*, XErrorEvent* error) {
  // The window gone under our feet: nothing more to show, so power off. Other errors
  // (SDL asking after a window manager's windows) are no reason to end.
  const bool ours = error->resourceid == guardedWindow;
  if (ours && (error->error_code == BadWindow || error->error_code == BadDrawable)) markLost();
  return 0;
}

// Called where Xlib would exit: returning leaves the display dead, every later call a no-op.
void stayAlive(Display*, void*) { markLost(); }

int noteConnectionLost(Display*) {
  markLost();
  return 0;
}

// With SDL_SYSWMEVENT on, every X event comes as one, mouse motion too: only the
// window's destruction may wake the machine, and it stays in the queue to do so.
int keepOnlyDestruction(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* msg = event->syswm.msg;
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != guardedWindow) return 0;
  lost = true;
  return 1;
}

// SDL_SetEventFilter empties the queue: what it held (the new window's first events)
// goes back in.
void filterEvents(SDL_EventFilter filter) {
  std::vector<SDL_Event> queued;
  SDL_Event event{};
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) queued.push_back(event);
  SDL_SetEventFilter(filter, nullptr);
  if (!queued.empty()) SDL_PeepEvents(queued.data(), static_cast<int>(queued.size()), SDL_ADDEVENT, 0, 0);
}
#endif

}  // namespace

bool gpuRendering(SDL_Window* window) {
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) return true;
  SDL_SysWMinfo info{};
  if (!windowInfo(window, info)) return false;
  switch (info.subsystem) {
#ifdef QUIRK_X11
    case SDL_SYSWM_X11:
      return !softwareGlAsked() && localDisplay() && x11DirectRendering(info.info.x11.display);
#endif
    case SDL_SYSWM_WAYLAND:
    case SDL_SYSWM_KMSDRM:
      return !softwareGlAsked() && renderNodeOpens();
    default:
      return false;
  }
}

void guardDisplay(SDL_Window* window) {
#ifdef QUIRK_X11
  SDL_SysWMinfo info{};
  if (!windowInfo(window, info) || info.subsystem != SDL_SYSWM_X11) return;
  guardedWindow = info.info.x11.window;
  XSetErrorHandler(&noteError);
  XSetIOErrorHandler(&noteConnectionLost);
  XSetIOErrorExitHandler(info.info.x11.display, &stayAlive, nullptr);
  filterEvents(&keepOnlyDestruction);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

bool displayLost() { return lost; }

int displayConnectionFd(SDL_Window* window) {
#ifdef QUIRK_X11
  SDL_SysWMinfo info{};
  if (windowInfo(window, info) && info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

void hideWithoutWaiting(SDL_Window* window) {
#ifdef QUIRK_X11
  SDL_SysWMinfo info{};
  if (lost || !windowInfo(window, info) || info.subsystem != SDL_SYSWM_X11) return;
  XUnmapWindow(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
#else
  (void)window;
#endif
}

}  // namespace quirk
