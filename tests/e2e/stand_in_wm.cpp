// A stand-in window manager for the end-to-end tests: it maps and
// configures windows as asked, draws no frame, says it announces frames
// (_NET_REQUEST_FRAME_EXTENTS among its _NET_SUPPORTED) and announces the
// four sides given on its command line, as they are, whatever they are:
// before a window is mapped when asked, and on every window it maps. With
// "silent" after them it never answers the request: the sides come only
// once it maps the window.
//
//   stand_in_wm <left> <right> <top> <bottom> [silent]   (32-bit unsigned values)
//
// It runs until its X server goes away or it is killed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                        &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

int main(int argc, char** argv) {
  const bool silent = argc == 6 && std::strcmp(argv[5], "silent") == 0;
  if (argc != 5 && !silent) {
    std::fprintf(stderr, "usage: %s <left> <right> <top> <bottom> [silent]\n", argv[0]);
    return 2;
  }
  std::uint32_t sides[4];
  for (int i = 0; i < 4; ++i) sides[i] = static_cast<std::uint32_t>(std::strtoull(argv[i + 1], nullptr, 0));

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "stand_in_wm: no X server\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t root = screen->root;

  // The manager's place: redirected map and configure requests of the
  // root's children. Only one client may have it.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
          xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)), &std::free);
      error) {
    std::fprintf(stderr, "stand_in_wm: another window manager runs\n");
    return 1;
  }

  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t wmName = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");

  const xcb_window_t self = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, self, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, wmName, utf8, 8, 11, "stand-in wm");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
  const xcb_atom_t hints[] = {supported, check, request, extents};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 4, hints);
  xcb_flush(c);

  auto announce = [&](xcb_window_t window) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, extents, XCB_ATOM_CARDINAL, 32, 4, sides);
  };
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    switch (event->response_type & 0x7f) {
      case XCB_MAP_REQUEST: {
        const auto* map = reinterpret_cast<xcb_map_request_event_t*>(event);
        announce(map->window);
        xcb_map_window(c, map->window);
        break;
      }
      case XCB_CONFIGURE_REQUEST: {
        const auto* configure = reinterpret_cast<xcb_configure_request_event_t*>(event);
        // The values in the order of their bits in the mask, as asked.
        std::uint32_t values[7];
        int n = 0;
        const std::uint16_t asked = configure->value_mask;
        if (asked & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(configure->x);
        if (asked & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(configure->y);
        if (asked & XCB_CONFIG_WINDOW_WIDTH) values[n++] = configure->width;
        if (asked & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = configure->height;
        if (asked & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = configure->border_width;
        if (asked & XCB_CONFIG_WINDOW_SIBLING) values[n++] = configure->sibling;
        if (asked & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = configure->stack_mode;
        xcb_configure_window(c, configure->window, asked, values);
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == request && !silent) announce(message->window);
        break;
      }
      default:
        break;
    }
    std::free(event);
    xcb_flush(c);
  }
  return 0;
}
