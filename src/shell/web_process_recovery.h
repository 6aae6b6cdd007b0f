// What the window does when its web process ends (a crash, the memory limit, a kill): the page is loaded
// again, and comes back from its stored state. A process that ends again before its page has finished loading
// is taken for one that cannot draw here (a software GL driver that crashes on a machine without a GPU), so the
// page is drawn without hardware acceleration from then on; when even that ends before the page has loaded,
// the window stops trying rather than loop.
#pragma once

namespace qv {

class WebProcessRecovery {
 public:
  enum class Step { reload, reload_without_acceleration, give_up };

  void page_loaded() { loading_ = false; }
  // The step to take now; a reload counts as loading until page_loaded().
  Step process_ended();

 private:
  bool loading_ = true;
  bool accelerated_ = true;
};

}  // namespace qv
