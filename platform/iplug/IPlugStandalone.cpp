#include "IPlugStandalone.h"

IPlugStandalone::IPlugStandalone(const plug_identity& id) : IPlugBase(id) {
  // The stream always feeds the device's two channels from the first two outputs.
  SetOutputChannelConnections(0, NOutChannels(), true);
}
