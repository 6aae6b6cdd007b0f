// The desktop window: GTK 3 with one WebKitGTK web view showing the embedded page on its own scheme.
// Commands arrive as POSTs on a second scheme and go to the bridge (or, for the "shell:" names the
// configuration permits, to the window itself); channel messages and drop events reach the page as
// script calls, except a batch's messages, which travel in its answer stream; local files come from a third
// scheme, sound and video at their own file address. Calls with a large body or reply take the bulk way through the
// web process extension instead of the command scheme (bulk_messages.h). When the page goes away (it is left, reloaded or its process
// ends), the calls it made stop as if it had cancelled them. Nothing listens on a port. A web process that ends is
// started again with the page (web_process_recovery.h). A close request of the window (its close button, the
// window manager's) goes to the page while the page listens for it, as it does while it holds unsaved text; the
// window then closes when the page closes it. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_context.h"
#include "shell/batch_stream.h"
#include "shell/core_host.h"
#include "shell/web_process_recovery.h"
#include "shell/window_state_keeper.h"

namespace qv {

class WindowShell {
 public:
  WindowShell(const AppContext& context, CoreHost& core, WindowStateKeeper& keeper);
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Restores the saved state, shows the window and loads the page.
  void open();
  WebKitWebView* view() const { return view_; }

 private:
  // A call waiting for its reply: alone on its request, or one of a batch that answers in a shared stream.
  struct PendingCall {
    WebKitURISchemeRequest* request;  // referenced until answered; null in a batch or on the bulk way
    std::uint64_t page_call;
    std::uint64_t messages = 0;  // channel messages sent before the reply
    std::shared_ptr<BatchStream> batch;
    std::uint32_t batch_index = 0;
    std::shared_ptr<CallerWatch> caller;
    WebKitUserMessage* message = nullptr;  // on the bulk way: referenced until answered
  };
  enum class DropPhase { none, enter, drop };

  static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_command_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_file_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint, guint time,
                           gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_close_request(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_leave_settled(gpointer self);
  // The page was left: its calls stop and what it held open is closed.
  void stop_page_calls();

  void configure_window();
  void load_page();
  // Calls of a page that is gone: their later replies and messages are dropped.
  void forget_pending();
  void run_shell_command(WebKitURISchemeRequest* request, const std::string& name, const std::string& body);
  void run_batch(WebKitURISchemeRequest* request, const std::string& key, SoupMessageHeaders* headers,
                 const std::string& body);
  void receive(IncomingCall call, PendingCall pending);
  void deliver(Outgoing item);
  // The bulk way (window_bulk.cpp).
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  void receive_bulk(WebKitUserMessage* message);
  void answer_bulk(std::uint64_t id, Reply reply);
  void run_script(const std::string& script);
  void emit_drop(std::string_view type, const std::vector<std::string>& paths);

  const AppContext& context_;
  CoreHost& core_;
  WindowStateKeeper& keeper_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::uint64_t next_call_ = 0;
  std::map<std::uint64_t, PendingCall> pending_;
  bool drops_wanted_ = false;
  bool close_asks_page_ = false;  // a close request goes to the page first
  bool closing_ = false;          // the page closes the window: nothing more to ask
  bool dragging_ = false;
  DropPhase awaited_data_ = DropPhase::none;
  guint leave_source_ = 0;
  WebProcessRecovery recovery_;
  int drag_x_ = 0;  // physical pixels
  int drag_y_ = 0;
};

}  // namespace qv
