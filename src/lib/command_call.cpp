/*
 * Delivers a reply once; copies of a Responder share one once-flag.
 */
#include "lib/command_call.h"

namespace qv {

void Responder::reply(Reply reply) const {
  std::call_once(state_->once, [&] { state_->outbox->send_reply(std::move(reply)); });
}

}  // namespace qv
