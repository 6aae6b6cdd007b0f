// The hash-chain holder of each hash kind a reconstruction record names: one chain, or for the dual kind a
// 4-byte chain beside the head of a 3-byte one, or none for streams without matches.
#pragma once

#include <memory>

#include "chain_diagnostics.h"
#include "hash_chain_holder.h"
#include "reconstruction_record.h"

namespace deflate_rebuild {

// The holder of the parameters' hash algorithm, with empty chains. `diagnostics` receives the text a failed
// hop count writes.
std::unique_ptr<HashChainHolder> new_hash_chain_holder(const PredictorParameters& parameters,
                                                       DiagnosticsOutput diagnostics = write_to_standard_output);

}  // namespace deflate_rebuild
