/*
 * Fills the kit's identity record for one build from the fixed constants; only the channel layout
 * depends on the format kind.
 */
#include "identity.h"

namespace varnix_identity {

plug_identity For(int format_kind, int nParams) {
  plug_identity id;
  id.nParams = nParams;
  // Only the AAX kind gets "1-1 2-2"; every other kind, known or not, gets "0-1 0-2".
  id.channelIOStr = format_kind == kFormatAAX ? "1-1 2-2" : "0-1 0-2";
  id.nPresets = kNumPresets;
  id.effectName = kEffectName;
  id.productName = kProductName;
  id.mfrName = kMfrName;
  id.vendorVersion = kVersion;
  id.uniqueID = kUniqueID;
  id.mfrID = kMfrID;
  id.latency = 0;
  id.plugDoesMidi = true;
  id.plugDoesChunks = false;
  id.plugIsInst = true;
  id.plugScChans = 0;
  return id;
}

}  // namespace varnix_identity
