/*
 * Stands in for a host in tests. Each parameter-edit and program-change notification the plug-in
 * sends is appended to events in call order, and GetTime hands back whatever host_time holds.
 */
#pragma once
// An API class for tests: a host that records every notification the plug-in sends it.
#include <string>
#include <vector>

#include "IPlugBase.h"

class IPlugRecording : public IPlugBase {
 public:
  struct event {
    enum kind { begin_edit, value, end_edit, program_change } what;
    int idx;
    double normalized;
  };

  // Connects every output channel, as a host would, so IsOutChannelConnectedKit is true for each
  // output index.
  explicit IPlugRecording(const plug_identity& id) : IPlugBase(id) {
    SetOutputChannelConnections(0, NOutChannels(), true);
  }

  void BeginInformHostOfParamChange(int idx) override { events.push_back({event::begin_edit, idx, 0}); }
  void InformHostOfParamChange(int idx, double normalized) override {
    events.push_back({event::value, idx, normalized});
  }
  void EndInformHostOfParamChange(int idx) override { events.push_back({event::end_edit, idx, 0}); }
  // A program change names no parameter, so it is recorded with idx -1.
  void InformHostOfProgramChange() override { events.push_back({event::program_change, -1, 0}); }
  void GetTime(ITimeInfo* info) override {
    if (info) *info = host_time;
  }

  std::vector<event> events;
  ITimeInfo host_time;
};
